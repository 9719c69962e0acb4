// JSON text as tesselctl writes it: members one a line, in the order given, indented. Every
// string it holds is ASCII and needs no escapes (the kit's own words and hexadecimal numbers).
#pragma once

#include <string>
#include <string_view>

namespace tessel::control {

inline std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

inline std::string boolean(bool value) { return value ? "true" : "false"; }

class JsonObject {
 public:
  explicit JsonObject(int indent) : indent_(static_cast<size_t>(indent)) {}
  JsonObject& add(std::string_view key, const std::string& value) {
    text_ += (text_.empty() ? "{\n" : ",\n") + std::string(indent_, ' ') + quoted(key) + ": " + value;
    return *this;
  }
  std::string close(int outerIndent) const {
    return text_ + "\n" + std::string(static_cast<size_t>(outerIndent), ' ') + "}";
  }

 private:
  std::string text_;
  size_t indent_;
};

}  // namespace tessel::control

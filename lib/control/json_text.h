// JSON text as tesselctl writes it: members one a line, in the order given, indented. Every
// string it holds is ASCII and needs no escapes (the kit's own words and hexadecimal numbers).
#pragma once

#include <string>
#include <string_view>

namespace tessel::control {

// Built by appending: GCC 12 warns falsely (-Wrestrict) about `"\"" + std::string(...)` at -O3.
inline std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.append(1, '"').append(text).append(1, '"');
  return out;
}

inline std::string boolean(bool value) { return value ? "true" : "false"; }

class JsonObject {
 public:
  explicit JsonObject(int indent) : indent_(static_cast<size_t>(indent)) {}
  JsonObject& add(std::string_view key, const std::string& value) {
    text_.append(text_.empty() ? "{\n" : ",\n")
        .append(indent_, ' ')
        .append(quoted(key))
        .append(": ")
        .append(value);
    return *this;
  }
  std::string close(int outerIndent) const {
    return std::string(text_).append("\n").append(static_cast<size_t>(outerIndent), ' ').append("}");
  }

 private:
  std::string text_;
  size_t indent_;
};

}  // namespace tessel::control

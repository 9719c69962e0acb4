// The option conventions shared by the console tools.
#include "tools/common/option_reader.h"

#include <cstring>
#include <string_view>

#include "platform/ascii.h"
#include "tools/common/decimal.h"

namespace tessel::tools {
namespace {

bool isOption(std::string_view argument) {
  if (argument.empty()) return false;
  if (argument[0] == '-') return true;
  // "/dir/file" is a path; "/x100" an option.
  return argument[0] == '/' && argument.find('/', 1) == std::string_view::npos;
}

const OptionSpec* findOption(std::span<const OptionSpec> options, char letter) {
  for (const OptionSpec& option : options)
    if (option.letter == letter) return &option;
  return nullptr;
}

}  // namespace

ReadOutcome readCommandLine(std::span<const char* const> arguments, std::span<const OptionSpec> options,
                            size_t pathBufferSize, CommandLine& out) {
  bool optionsEnded = false;
  for (const char* raw : arguments) {
    std::string_view argument(raw);
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || !isOption(argument)) {
      if (out.file) return ReadOutcome::Usage;
      if (pathBufferSize != 0 && argument.size() >= pathBufferSize) return ReadOutcome::PathTooLong;
      out.file = std::string(argument);
      continue;
    }
    char letter = argument.size() > 1 ? platform::asciiLower(argument[1]) : '\0';
    if (letter == '?') return ReadOutcome::Usage;
    const OptionSpec* option = findOption(options, letter);
    if (option == nullptr || letter < 'a' || letter > 'z') return ReadOutcome::WrongOption;
    if (option->kind == OptionKind::Usage) return ReadOutcome::Usage;
    auto slot = static_cast<size_t>(letter - 'a');
    if (out.given[slot]) return ReadOutcome::WrongOption;
    if (option->kind == OptionKind::Number) {
      std::optional<int32_t> value = scanDecimal(argument.substr(2));
      if (!value || *value < option->minimum || *value > option->maximum) return ReadOutcome::WrongOption;
      out.number[slot] = *value;
    }
    out.given[slot] = true;
  }
  return ReadOutcome::Ok;
}

}  // namespace tessel::tools

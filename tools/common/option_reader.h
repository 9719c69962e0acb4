// The command line of a console tool. An argument that starts with "-" or "/" is an option whose
// second character is its letter (either case); every other argument is a file argument. On Linux
// an argument that starts with "/" and holds a second "/" is a file path, and "--" ends the options.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tessel::tools {

enum class OptionKind {
  Number,  // the letter followed directly by a "%d" number: /x100, /x-20, /x12ab (12)
  Flag,    // the letter alone; characters after it are ignored
  Usage,   // prints the usage screen at once ("?" always is one)
};

struct OptionSpec {
  char letter;  // lower case
  OptionKind kind;
  // For Number: the values accepted; any other is a wrong option.
  int32_t minimum = INT32_MIN;
  int32_t maximum = INT32_MAX;
};

enum class ReadOutcome {
  Ok,
  Usage,        // "?" (or a usage letter), or a second file argument
  WrongOption,  // unknown letter, bare "-" or "/", repeated option, missing number, value refused
  PathTooLong,  // a file argument that does not fit the path buffer
};

struct CommandLine {
  std::array<bool, 26> given{};
  std::array<int32_t, 26> number{};
  std::optional<std::string> file;

  bool has(char letter) const { return given[static_cast<size_t>(letter - 'a')]; }
  int32_t value(char letter, int32_t fallback) const {
    return has(letter) ? number[static_cast<size_t>(letter - 'a')] : fallback;
  }
};

// Reads the arguments (program name excluded) in order; the first problem met ends the reading.
// `pathBufferSize` is the bytes of the tool's path buffer, terminator included (0: no limit).
ReadOutcome readCommandLine(std::span<const char* const> arguments, std::span<const OptionSpec> options,
                            size_t pathBufferSize, CommandLine& out);

}  // namespace tessel::tools

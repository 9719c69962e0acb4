// Reading tesselctl's arguments.
#include "tools/tesselctl/command_line.h"

#include <charconv>

#include "lib/panel/settings_file.h"

namespace tessel::tools::ctl {
namespace {

std::optional<int32_t> readBoard(const std::string& text) {
  int32_t board = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), board);
  if (error != std::errc() || end != text.data() + text.size() || board < 0) return std::nullopt;
  return board;
}

using Action = CommandLine::Action;

bool readCommand(CommandLine& line, const std::vector<std::string>& words, std::string& why) {
  if (words.empty()) {
    why = "no command (tesselctl --help lists them)";
    return false;
  }
  const std::string& command = words[0];
  const std::vector<std::string> rest(words.begin() + 1, words.end());
  auto extra = [&](size_t allowed) {
    if (rest.size() <= allowed) return false;
    why = command + ": unexpected '" + rest[allowed] + "'";
    return true;
  };
  if (command == "status") {
    line.action = Action::Status;
    if (!rest.empty() && rest[0] == "--json") line.json = true;
    return !extra(line.json ? 1 : 0);
  }
  if (command == "list") {
    line.action = Action::List;
    if (!rest.empty() && rest[0] == "--json") line.json = true;
    return !extra(line.json ? 1 : 0);
  }
  if (command == "get") {
    line.action = Action::Get;
    if (rest.empty()) why = "get: no NAME given";
    if (!rest.empty()) line.name = rest[0];
    return !rest.empty() && !extra(1);
  }
  if (command == "set") {
    line.action = Action::Set;
    line.assignments = rest;
    if (rest.empty()) why = "set: no NAME=VALUE given";
    return !rest.empty();
  }
  if (command == "capture") {
    if (rest.empty()) {
      line.action = Action::Capture;
      return true;
    }
    if (rest[0] != "--continuous" || rest.size() < 2 || (rest[1] != "on" && rest[1] != "off")) {
      why = "capture takes nothing, or --continuous on|off";
      return false;
    }
    line.action = Action::Continuous;
    line.continuousOn = rest[1] == "on";
    return !extra(2);
  }
  if (command == "lut") {
    if (rest.empty() || (rest[0] != "off" && rest[0] != "invert" && rest[0] != "gamma")) {
      why = "lut takes off, invert, or gamma [G]";
      return false;
    }
    line.action = Action::Set;
    // The gamma first, so that the table is loaded once, with it.
    if (rest[0] == "gamma" && rest.size() > 1) line.assignments.push_back("gamma=" + rest[1]);
    line.assignments.push_back("lut=" + rest[0]);
    return !extra(rest[0] == "gamma" ? 2 : 1);
  }
  if (command == "settings") {
    if (rest.empty() || (rest[0] != "save" && rest[0] != "load")) {
      why = "settings takes save or load, and a file (default tessel.dfn)";
      return false;
    }
    line.action = rest[0] == "save" ? Action::SettingsSave : Action::SettingsLoad;
    line.file = rest.size() > 1 ? rest[1] : panel::kSettingsFileName;
    if (line.file.empty()) {
      why = "settings: an empty file name";
      return false;
    }
    return !extra(2);
  }
  why = "unknown command '" + command + "' (tesselctl --help lists them)";
  return false;
}

}  // namespace

std::optional<CommandLine> readCommandLine(const std::vector<std::string>& arguments, std::string& why) {
  CommandLine line;
  std::vector<std::string> words;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded) {
      words.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      line.action = Action::Help;
      return line;
    } else if (argument == "--version") {
      line.action = Action::Version;
      return line;
    } else if (argument == "--trace") {
      line.trace = true;
    } else if (argument == "--board" || argument.starts_with("--board=")) {
      std::string value;
      if (argument == "--board") {
        if (i + 1 == arguments.size()) {
          why = "--board needs a board number";
          return std::nullopt;
        }
        value = arguments[++i];
      } else {
        value = argument.substr(8);
      }
      auto board = readBoard(value);
      if (!board) {
        why = "--board: '" + value + "' is not a board number";
        return std::nullopt;
      }
      line.board = *board;
    } else {
      words.push_back(argument);
    }
  }
  if (!readCommand(line, words, why)) return std::nullopt;
  return line;
}

}  // namespace tessel::tools::ctl

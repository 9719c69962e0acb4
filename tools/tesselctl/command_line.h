// tesselctl's command line: the global options (anywhere before "--") and one command with its
// operands. `lut` becomes the assignments it stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel::tools::ctl {

struct CommandLine {
  enum class Action {
    Help,
    Version,
    Status,
    Set,
    Capture,
    Continuous,
    SettingsSave,
    SettingsLoad,
    List,
    Get
  };
  Action action = Action::Help;
  int32_t board = 0;
  bool trace = false;  // every register write on standard error
  bool json = false;   // status, list
  std::string name;    // get
  bool continuousOn = false;
  std::vector<std::string> assignments;  // set, lut
  std::string file;                      // settings
};

// The command line, or none with the reason in `why`.
std::optional<CommandLine> readCommandLine(const std::vector<std::string>& arguments, std::string& why);

}  // namespace tessel::tools::ctl

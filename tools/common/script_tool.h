// The shape shared by the script tools: options (/i board, /? /H /h usage, one script file),
// binding, the input (the script file, or standard input with a prompt), the line loop, release.
#pragma once

#include <functional>
#include <string>

#include "tools/common/tool.h"

namespace tessel::tools {

// Runs the tool; `runLine` handles one trimmed line and returns false to leave the loop ("quit").
// Returns the exit status.
int runScriptTool(int argc, char** argv, const ToolDescription& description, int wrongOptionMessage,
                  const std::function<bool(const std::string& line)>& runLine);

}  // namespace tessel::tools

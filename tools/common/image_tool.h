// The shape shared by the image tools: options with a rectangle, a board and one file, binding,
// the line count, the rectangle's defaults and range test, the tool's work, release.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "tools/common/board_binding.h"
#include "tools/common/frame_rectangle.h"
#include "tools/common/option_reader.h"
#include "tools/common/tool.h"

namespace tessel::tools {

struct ImageTool {
  const ToolDescription& description;
  std::span<const OptionSpec> options;  // the board option is 'n'
  int wrongOptionMessage;
  int badValueMessage;
  // After binding, before the line count is read (may be empty).
  std::function<void(const BoardBinding&, const CommandLine&)> afterBinding;
  // The tool's work on an accepted rectangle, with the board bound.
  std::function<void(const Tool&, const BoardBinding&, const CommandLine&, const std::string& path,
                     const FrameRectangle&)>
      work;
};

// Runs the tool; returns the exit status.
int runImageTool(int argc, char** argv, const ImageTool& imageTool);

}  // namespace tessel::tools

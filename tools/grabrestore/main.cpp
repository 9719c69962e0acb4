// grabrestore: loads an image file into the frame memory of one board, a BMP into a rectangle when
// the name ends in ".bmp", else a raw image of the whole frame; optionally clears the page first.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/board_facts.h"
#include "lib/tessel.h"
#include "platform/standard_descriptors.h"
#include "tools/common/frame_rectangle.h"
#include "tools/common/image_path.h"
#include "tools/common/image_tool.h"
#include "tools/common/option_reader.h"
#include "tools/common/print.h"
#include "tools/common/readable_file.h"
#include "tools/grabrestore/texts.h"

using namespace tessel;
using namespace tessel::tools;
using namespace tessel::tools::grabrestore;

namespace {

// /s sets the board's precision: 0 = 8 bits, 1 = 10 bits; any other value is a wrong option.
constexpr OptionSpec kOptions[] = {{'x', OptionKind::Number},      {'y', OptionKind::Number},
                                   {'w', OptionKind::Number},      {'h', OptionKind::Number},
                                   {'i', OptionKind::Flag},        {'n', OptionKind::Number},
                                   {'s', OptionKind::Number, 0, 1}};
void setPrecision(const BoardBinding& binding, bool tenBit) {
  uint8_t reg1 = binding.readRegister(board::kRegister1);
  reg1 = tenBit ? (reg1 | board::kTenBitPrecision) : (reg1 & ~board::kTenBitPrecision);
  binding.writeRegister(board::kRegister1, reg1);
}

// Zeroes the current access page: 512 KB in 8-bit precision, the 1 MB stretch p x 1 MB into the
// window in 10-bit precision. Nothing beyond the 2 MB window is written: in 10-bit precision on
// pages 2 and 3 that stretch starts at or past the window's end.
void clearPage(const BoardBinding& binding) {
  uint32_t multiplier = (binding.readRegister(board::kRegister1) & board::kTenBitPrecision) ? 2 : 1;
  if (binding.window() == 0) return;
  uint32_t page = binding.readRegister(board::kRegister1) & board::kAccessPageMask;
  uint32_t start = page * board::kPageSize * multiplier;
  uint32_t end = std::min(start + multiplier * board::kPageSize, board::kWindowSize);
  if (start < end) std::memset(reinterpret_cast<uint8_t*>(binding.window()) + start, 0, end - start);
}

void loadImage(const Tool& tool, const std::string& path, const FrameRectangle& r) {
  // Only a regular file is a picture: a pipe without a writer would block the load for ever.
  if (examinePath(path.c_str()) != PathKind::RegularFile || access(path.c_str(), R_OK) != 0) {
    printMessage(tool, kFileCaption, kOpenFailed);
    return;
  }
  int32_t loaded =
      namesBmp(path) ? cloaddibm(path.c_str(), r.x, r.y, r.width, r.height) : ::grabrestore(path.c_str());
  if (loaded != 0) return;
  if (cgeterr() == TESSEL_ERR_OUTSIDE_FRAME) {
    printMessage(tool, 0, kBadValue);
  } else {
    printMessage(tool, kFileCaption, kLoadFailed);
  }
}

}  // namespace

int main(int argc, char** argv) {
  tessel::platform::openStandardDescriptors();
  return runImageTool(argc, argv,
                      {kDescription, kOptions, kWrongOption, kBadValue,
                       [](const BoardBinding& binding, const CommandLine& commandLine) {
                         if (commandLine.has('s')) setPrecision(binding, commandLine.value('s', 0) == 1);
                       },
                       [](const Tool& tool, const BoardBinding& binding, const CommandLine& commandLine,
                          const std::string& path, const FrameRectangle& rectangle) {
                         // The clear comes before the file is examined: with /i the page is
                         // cleared even when the file then cannot be opened.
                         if (commandLine.has('i')) clearPage(binding);
                         loadImage(tool, path, rectangle);
                       }});
}

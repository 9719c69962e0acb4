// Binding the board with the driver requests, then handing it to the library.
#include "tools/common/board_binding.h"

#include <string>

#include "board/board_facts.h"
#include "lib/tessel.h"
#include "tools/common/descriptor_io.h"
#include "tools/common/print.h"

namespace tessel::tools {
namespace {

// Why the driver could not be opened, on standard error beside the tool's own lines, which stay
// exactly as they are on standard output.
void printReason(const Tool& tool, const std::string& reason) {
  if (reason.empty()) return;
  writeAll(kStandardError, asciiLower(tool.identity().internalName) + ": " + reason + "\n");
}

}  // namespace

int BoardBinding::lineCount() const {
  uint8_t format = readRegister(board::kRegister0) & board::kMemoryFormatMask;
  return (format == 2 || format == 4) ? 256 : 512;
}

uintptr_t BoardBinding::openBoard(int32_t boardIndex) {
  const BindingMessages& m = tool_.description().binding;
  std::string reason;
  if (!link_.open(&reason)) {
    printMessage(tool_, m.systemCaption, m.driverUnreachable, board::kDriverFileName);
    printReason(tool_, reason);
    return 0;
  }
  // The board index goes to the driver as a 32-bit dword.
  auto index = static_cast<uint32_t>(boardIndex);
  if (link_.mapWindow(index) != DriverAnswer::Value) {
    printMessage(tool_, m.systemCaption, m.pageFailed);
    closeBoard();
    return 0;
  }
  if (link_.readIoBase(index) != DriverAnswer::Value) {
    printMessage(tool_, m.systemCaption, m.driverUnreachable, board::kDriverFileName);
    closeBoard();
    return 0;
  }
  // A word the driver refused to read is not written back: its all-ones stand-in would leave the
  // board in whatever format, page and precision the mask lets through, for every later program.
  if (std::optional<uint16_t> registers = link_.readRegisterWord())
    link_.writeRegisterWord(normalisedRegisters(*registers, tool_.description().registerMask));
  uint8_t page = readRegister(board::kRegister1) & board::kAccessPageMask;
  setacsfrm(link_.window() + page * board::kPageSize, link_.ioBase(), platform::toHandle(link_.handle()));
  return link_.window();
}

void printBindingFailed(const Tool& tool) {
  const BindingMessages& m = tool.description().binding;
  printMessage(tool, m.systemCaption, m.noMemory);
}

}  // namespace tessel::tools

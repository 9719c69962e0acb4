// Binding the board with the driver requests, then handing it to the library.
#include "tools/common/board_binding.h"

#include <cstdio>
#include <string>

#include "board/board_facts.h"
#include "lib/tessel.h"
#include "tools/common/print.h"

namespace tessel::tools {
namespace {

// The driver answers -1 for a missing board; its dword form and its pointer-wide form are the same.
bool isMinusOne(uintptr_t reply) { return static_cast<uint32_t>(reply) == 0xFFFFFFFF; }

// Why the driver could not be opened, on standard error beside the tool's own lines, which stay
// exactly as they are on standard output.
void printReason(const Tool& tool, const std::string& reason) {
  if (reason.empty()) return;
  flushOutput();
  std::fprintf(stderr, "%s: %s\n", asciiLower(tool.identity().internalName).c_str(), reason.c_str());
}

}  // namespace

platform::DriverClient BoardBinding::driver() const { return platform::DriverClient(driver_.get()); }

uint8_t BoardBinding::readRegister(uint16_t n) const {
  return static_cast<uint8_t>(driver().inPort8(static_cast<uint16_t>(ioBase_ + n)).value_or(255));
}

void BoardBinding::writeRegister(uint16_t n, uint8_t value) const {
  driver().outPort8(static_cast<uint16_t>(ioBase_ + n), value);
}

int BoardBinding::lineCount() const {
  uint8_t format = readRegister(board::kRegister0) & board::kMemoryFormatMask;
  return (format == 2 || format == 4) ? 256 : 512;
}

uintptr_t BoardBinding::openBoard(int32_t boardIndex) {
  const BindingMessages& m = tool_.description().binding;
  std::string reason;
  driver_ = platform::systemDrivers().open(board::kNtDeviceName, &reason);
  if (!driver_) {
    printMessage(tool_, m.systemCaption, m.driverUnreachable, board::kDriverFileName);
    printReason(tool_, reason);
    return 0;
  }
  // The board index goes to the driver as a 32-bit dword.
  auto index = static_cast<uint32_t>(boardIndex);
  const std::optional<uintptr_t> window = driver().mapFrameMemory(board::kDeviceId, index);
  if (!window || isMinusOne(*window) || *window == 0) {
    printMessage(tool_, m.systemCaption, m.pageFailed);
    closeBoard();
    return 0;
  }
  window_ = *window;
  const std::optional<uintptr_t> base = driver().readBaseAddress(board::kDeviceId, index, 1);
  if (!base || isMinusOne(*base)) {
    printMessage(tool_, m.systemCaption, m.driverUnreachable, board::kDriverFileName);
    closeBoard();
    return 0;
  }
  ioBase_ = static_cast<uint16_t>(*base);
  // A word the driver refused to read is not written back: its all-ones stand-in would leave the
  // board in whatever format, page and precision the mask lets through, for every later program.
  if (const std::optional<uint32_t> registers = driver().inPort16(ioBase_))
    driver().outPort16(
        ioBase_, normalisedRegisters(static_cast<uint16_t>(*registers), tool_.description().registerMask));
  uint8_t page = readRegister(board::kRegister1) & board::kAccessPageMask;
  setacsfrm(window_ + page * board::kPageSize, ioBase_, platform::toHandle(driver_.get()));
  return window_;
}

void printBindingFailed(const Tool& tool) {
  const BindingMessages& m = tool.description().binding;
  printMessage(tool, m.systemCaption, m.noMemory);
}

void BoardBinding::closeBoard() {
  if (driver_ && window_ != 0) driver().unmapFrameMemory(window_);
  window_ = 0;
  driver_.reset();
}

}  // namespace tessel::tools

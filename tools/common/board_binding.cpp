// Binding the board with the driver requests, then handing it to the library.
#include "tools/common/board_binding.h"

#include "board/board_facts.h"
#include "lib/tessel.h"
#include "tools/common/print.h"

namespace tessel::tools {
namespace {

// The first argument of the map request, the dword -1.
constexpr uintptr_t kMapArgument = 0xFFFFFFFF;

// The driver answers -1 for a missing board; its dword form and its pointer-wide form are the same.
bool isMinusOne(uintptr_t reply) { return static_cast<uint32_t>(reply) == 0xFFFFFFFF; }

}  // namespace

bool BoardBinding::request(uint32_t code, uint32_t inBytes, std::initializer_list<uintptr_t> args,
                           uintptr_t& reply) const {
  if (!driver_) return false;
  platform::DriverRequest block;
  block.reply = reply;
  size_t slot = 0;
  for (uintptr_t arg : args) block.args[slot++] = arg;
  if (!driver_->ioControl(code, block, inBytes)) return false;
  reply = block.reply;
  return true;
}

uint8_t BoardBinding::readRegister(uint16_t n) const {
  uintptr_t reply = 0;
  if (!request(board::kInPort8, 12, {static_cast<uint16_t>(ioBase_ + n)}, reply)) return 255;
  return static_cast<uint8_t>(reply);
}

void BoardBinding::writeRegister(uint16_t n, uint8_t value) const {
  uintptr_t reply = 0;
  request(board::kOutPort8, 12, {static_cast<uint16_t>(ioBase_ + n), value}, reply);
}

void BoardBinding::outPort16(uint16_t port, uint16_t value) const {
  uintptr_t reply = 0;
  request(board::kOutPort16, 12, {port, value}, reply);
}

int BoardBinding::lineCount() const {
  uint8_t format = readRegister(board::kRegister0) & board::kMemoryFormatMask;
  return (format == 2 || format == 4) ? 256 : 512;
}

uintptr_t BoardBinding::openBoard(int32_t boardIndex) {
  const BindingMessages& m = tool_.description().binding;
  driver_ = platform::systemDrivers().open(board::kNtDeviceName);
  if (!driver_) {
    printMessage(tool_, m.systemCaption, m.driverUnreachable, board::kDriverFileName);
    return 0;
  }
  // The board index goes to the driver as a 32-bit dword.
  auto index = static_cast<uint32_t>(boardIndex);
  uintptr_t window = 0;
  if (!request(board::kMapFrameMemory, 16, {kMapArgument, board::kDeviceId, index}, window) ||
      isMinusOne(window) || window == 0) {
    printMessage(tool_, m.systemCaption, m.pageFailed);
    closeBoard();
    return 0;
  }
  window_ = window;
  uintptr_t base = 0;
  if (!request(board::kReadBaseAddress, 16, {board::kDeviceId, index, 1}, base) || isMinusOne(base)) {
    printMessage(tool_, m.systemCaption, m.driverUnreachable, board::kDriverFileName);
    closeBoard();
    return 0;
  }
  ioBase_ = static_cast<uint16_t>(base);
  // A word the driver refused to read is not written back: its all-ones stand-in would leave the
  // board in whatever format, page and precision the mask lets through, for every later program.
  uintptr_t registers = 0;
  if (request(board::kInPort16, 12, {ioBase_}, registers))
    outPort16(ioBase_,
              normalisedRegisters(static_cast<uint16_t>(registers), tool_.description().registerMask));
  uint8_t page = readRegister(board::kRegister1) & board::kAccessPageMask;
  setacsfrm(window_ + page * board::kPageSize, ioBase_, platform::toHandle(driver_.get()));
  return window_;
}

void printBindingFailed(const Tool& tool) {
  const BindingMessages& m = tool.description().binding;
  printMessage(tool, m.systemCaption, m.noMemory);
}

void BoardBinding::closeBoard() {
  if (driver_ && window_ != 0) {
    uintptr_t reply = 0;
    request(board::kUnmapFrameMemory, 8, {window_}, reply);
  }
  window_ = 0;
  driver_.reset();
}

}  // namespace tessel::tools

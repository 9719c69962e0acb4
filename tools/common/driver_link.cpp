// Driver requests with the program's own request blocks.
#include "tools/common/driver_link.h"

#include "board/board_facts.h"

namespace tessel::tools {
namespace {

// The first argument of the map request, the dword -1.
constexpr uintptr_t kMapArgument = 0xFFFFFFFF;

// The driver answers -1 for a missing board; its dword form and its pointer-wide form are the same.
bool isMinusOne(uintptr_t reply) { return static_cast<uint32_t>(reply) == 0xFFFFFFFF; }

}  // namespace

bool DriverLink::open() {
  driver_ = platform::systemDrivers().open(board::kNtDeviceName);
  return driver_ != nullptr;
}

bool DriverLink::request(uint32_t code, uint32_t inBytes, std::initializer_list<uintptr_t> args,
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

DriverAnswer DriverLink::mapWindow(uint32_t index) {
  uintptr_t window = 0;
  if (!request(board::kMapFrameMemory, 16, {kMapArgument, board::kDeviceId, index}, window))
    return DriverAnswer::Refused;
  // A null window is no window either: nothing could be addressed through it.
  if (isMinusOne(window) || window == 0) return DriverAnswer::NoBoard;
  window_ = window;
  return DriverAnswer::Value;
}

DriverAnswer DriverLink::readIoBase(uint32_t index) {
  uintptr_t base = 0;
  if (!request(board::kReadBaseAddress, 16, {board::kDeviceId, index, 1}, base)) return DriverAnswer::Refused;
  if (isMinusOne(base)) return DriverAnswer::NoBoard;
  ioBase_ = static_cast<uint16_t>(base);
  return DriverAnswer::Value;
}

void DriverLink::unmap(uintptr_t window) {
  uintptr_t reply = 0;
  request(board::kUnmapFrameMemory, 8, {window}, reply);
  if (window == window_) window_ = 0;
}

void DriverLink::close() {
  if (driver_ && window_ != 0) unmap(window_);
  window_ = 0;
  driver_.reset();
}

uint8_t DriverLink::readRegister(uint16_t n) const {
  uintptr_t reply = 0;
  if (!request(board::kInPort8, 12, {static_cast<uint16_t>(ioBase_ + n)}, reply)) return 255;
  return static_cast<uint8_t>(reply);
}

void DriverLink::writeRegister(uint16_t n, uint8_t value) const {
  uintptr_t reply = 0;
  request(board::kOutPort8, 12, {static_cast<uint16_t>(ioBase_ + n), value}, reply);
}

std::optional<uint16_t> DriverLink::readRegisterWord() const {
  uintptr_t reply = 0;
  if (!request(board::kInPort16, 12, {ioBase_}, reply)) return std::nullopt;
  return static_cast<uint16_t>(reply);
}

void DriverLink::writeRegisterWord(uint16_t value) const {
  uintptr_t reply = 0;
  request(board::kOutPort16, 12, {ioBase_, value}, reply);
}

}  // namespace tessel::tools

// Driver requests through the typed driver client.
#include "tools/common/driver_link.h"

#include "board/board_facts.h"
#include "platform/driver_client.h"

namespace tessel::tools {
namespace {

// The driver answers -1 for a missing board; its dword form and its pointer-wide form are the same.
bool isMinusOne(uintptr_t reply) { return static_cast<uint32_t>(reply) == 0xFFFFFFFF; }

}  // namespace

bool DriverLink::open(std::string* reason) {
  driver_ = platform::systemDrivers().open(board::kNtDeviceName, reason);
  return driver_ != nullptr;
}

std::string driverOpenFailure() {
  DriverLink link;
  std::string reason;
  return link.open(&reason) ? std::string() : reason;
}

platform::DriverClient DriverLink::client() const { return platform::DriverClient(driver_.get()); }

DriverAnswer DriverLink::mapWindow(uint32_t index) {
  std::optional<uintptr_t> window = client().mapFrameMemory(board::kDeviceId, index);
  if (!window) return DriverAnswer::Refused;
  // A null window is no window either: nothing could be addressed through it.
  if (isMinusOne(*window) || *window == 0) return DriverAnswer::NoBoard;
  window_ = *window;
  return DriverAnswer::Value;
}

DriverAnswer DriverLink::readIoBase(uint32_t index) {
  std::optional<uintptr_t> base = client().readBaseAddress(board::kDeviceId, index, 1);
  if (!base) return DriverAnswer::Refused;
  if (isMinusOne(*base)) return DriverAnswer::NoBoard;
  ioBase_ = static_cast<uint16_t>(*base);
  return DriverAnswer::Value;
}

void DriverLink::unmap(uintptr_t window) {
  client().unmapFrameMemory(window);
  if (window == window_) window_ = 0;
}

void DriverLink::close() {
  if (driver_ && window_ != 0) unmap(window_);
  window_ = 0;
  driver_.reset();
}

uint8_t DriverLink::readRegister(uint16_t n) const {
  return static_cast<uint8_t>(client().inPort8(static_cast<uint16_t>(ioBase_ + n)).value_or(255));
}

void DriverLink::writeRegister(uint16_t n, uint8_t value) const {
  client().outPort8(static_cast<uint16_t>(ioBase_ + n), value);
}

std::optional<uint16_t> DriverLink::readRegisterWord() const {
  std::optional<uint32_t> word = client().inPort16(ioBase_);
  if (!word) return std::nullopt;
  return static_cast<uint16_t>(*word);
}

void DriverLink::writeRegisterWord(uint16_t value) const { client().outPort16(ioBase_, value); }

}  // namespace tessel::tools

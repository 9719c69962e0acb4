// A program's own link to the board driver: it opens the device, sends the requests and reads and
// writes the board's registers with them. The console tools and the text sample window bind their
// board through it; the library only borrows the handle.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/driver.h"
#include "platform/driver_client.h"

namespace tessel::tools {

// What a request for the window or the I/O base brought: the driver refused it, or it answered
// -1 because there is no such board, or it gave the value.
enum class DriverAnswer { Refused, NoBoard, Value };

// Why the board's driver cannot be opened now, in the driver's words (the simulated board's store
// that cannot be used, say); empty when it opens or gives no reason. For programs that bind through
// the library, which keeps no reason, so that they can tell their user more than that it failed.
std::string driverOpenFailure();

class DriverLink {
 public:
  DriverLink() = default;
  ~DriverLink() { close(); }
  DriverLink(const DriverLink&) = delete;
  DriverLink& operator=(const DriverLink&) = delete;

  // Opens the board's driver device; false when it cannot be opened, with the reason in `reason`
  // when one is asked for (the simulated board's store that cannot be used, say).
  bool open(std::string* reason = nullptr);
  bool isOpen() const { return driver_ != nullptr; }
  platform::DriverHandle* handle() const { return driver_.get(); }

  // MapFrameMemory for board `index`: the window address, kept as window() when given.
  DriverAnswer mapWindow(uint32_t index);
  // ReadBaseAddress (I/O) for board `index`: the low 16 bits kept as ioBase() when given.
  DriverAnswer readIoBase(uint32_t index);
  // UnmapFrameMemory with `window` when the driver is open (the reply is not examined); the window
  // held is then no longer held.
  void unmap(uintptr_t window);
  // Unmaps the window held, if any, and closes the driver; safe to call again.
  void close();

  uintptr_t window() const { return window_; }
  uint16_t ioBase() const { return ioBase_; }

  // Register `n` (0-3) at the I/O base, read with InPort8; 255 when the request fails.
  uint8_t readRegister(uint16_t n) const;
  // Writes register `n` (0-3) with OutPort8; the reply is not examined.
  void writeRegister(uint16_t n, uint8_t value) const;
  // Registers 0 (low byte) and 1 (high byte) as one word; none when the driver refuses the read.
  std::optional<uint16_t> readRegisterWord() const;
  void writeRegisterWord(uint16_t value) const;

 private:
  platform::DriverClient client() const;

  std::unique_ptr<platform::DriverHandle> driver_;
  uintptr_t window_ = 0;
  uint16_t ioBase_ = 0;
};

}  // namespace tessel::tools

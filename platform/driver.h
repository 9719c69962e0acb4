// Driver seam: opening the board's driver device and sending it requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tessel::platform {

// The request block: the reply slot followed by three argument slots. Slots are pointer-sized
// so that a window address fits; the byte counts of a request still follow the driver protocol
// (8 = one argument, 12 = two, 16 = three).
struct DriverRequest {
  uintptr_t reply = 0;
  uintptr_t args[3] = {0, 0, 0};
};

// An open driver device. A handle carries its own operations, so a handle opened by a program
// works unchanged when the program hands it to the library.
class DriverHandle {
 public:
  virtual ~DriverHandle() = default;
  // Sends one request; false when the driver refuses it (the block's reply is then untouched).
  virtual bool ioControl(uint32_t code, DriverRequest& block, uint32_t inBytes) = 0;
  // Frame memory at [address, address + length), in a window this driver mapped, is about to be
  // written in bulk. A board's memory needs nothing. The simulated board's is a shared file
  // mapping, which takes a page fault for every 4 KB page written first in a process; it maps the
  // range writable in one request instead. Only a hint: nothing else changes.
  virtual void prepareFrameWrite(uintptr_t address, size_t length) {
    (void)address;
    (void)length;
  }
};

class DriverOpener {
 public:
  virtual ~DriverOpener() = default;
  // Opens the device of that name; null when it cannot be opened, with why in `reason` when the
  // caller asks and the opener knows (for the simulated board: why its store cannot be used).
  virtual std::unique_ptr<DriverHandle> open(std::string_view deviceName, std::string* reason = nullptr) = 0;
};

// The system's devices: the driver of the backend that serves this process (platform/backend.h).
DriverOpener& systemDrivers();

// Handles cross the C boundary as pointer-sized integers; 0 is no handle.
inline intptr_t toHandle(DriverHandle* driver) { return reinterpret_cast<intptr_t>(driver); }
inline DriverHandle* fromHandle(intptr_t handle) { return reinterpret_cast<DriverHandle*>(handle); }

// Closes a handle made by toHandle(open(...).release()); false when there was none.
inline bool closeHandle(intptr_t handle) {
  if (handle == 0) return false;
  delete fromHandle(handle);
  return true;
}

}  // namespace tessel::platform

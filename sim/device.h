// The simulated board's driver device, behind both driver names: the NT device, which serves
// every request, and the 9x virtual device, which only maps memory.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/driver.h"
#include "sim/machine.h"
#include "sim/port_bus.h"

namespace tessel::sim {

class Device final : public platform::DriverHandle {
 public:
  // Null with a message when the name is unknown, the driver is unplugged, the boards are removed
  // (tesselsim fault board-removed) or the store unusable.
  static std::unique_ptr<Device> open(std::string_view name, std::shared_ptr<Machine> machine,
                                      std::string* error);

  bool ioControl(uint32_t code, platform::DriverRequest& block, uint32_t inBytes) override;
  void prepareFrameWrite(uintptr_t address, size_t length) override;

 private:
  Device(std::shared_ptr<Machine> machine, bool vxd);
  bool serveNt(uint32_t code, platform::DriverRequest& block, uint32_t inBytes);
  bool serveVxd(uint32_t code, platform::DriverRequest& block, uint32_t inBytes);
  // True once the boards have left the bus since this device was opened: a device of a board that
  // is gone stays dead, also when the board comes back.
  bool boardGone() const;
  // The board of a (device id, index) pair, or -1.
  int boardIndex(uintptr_t deviceId, uintptr_t index) const;

  std::shared_ptr<Machine> machine_;
  PortBus ports_;
  bool vxd_;
  uint32_t removalsAtOpen_;
};

}  // namespace tessel::sim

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
  // Null with a message when the name is unknown, the driver is unplugged or the store unusable.
  static std::unique_ptr<Device> open(std::string_view name, std::shared_ptr<Machine> machine,
                                      std::string* error);

  bool ioControl(uint32_t code, platform::DriverRequest& block, uint32_t inBytes) override;

 private:
  Device(std::shared_ptr<Machine> machine, bool vxd);
  bool serveNt(uint32_t code, platform::DriverRequest& block, uint32_t inBytes);
  bool serveVxd(uint32_t code, platform::DriverRequest& block, uint32_t inBytes);
  // The board of a (device id, index) pair, or -1.
  int boardIndex(uintptr_t deviceId, uintptr_t index) const;

  std::shared_ptr<Machine> machine_;
  PortBus ports_;
  bool vxd_;
};

}  // namespace tessel::sim

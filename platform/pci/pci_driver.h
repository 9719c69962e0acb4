// The board driver's device on a machine with real boards, behind both driver names: the NT device,
// which serves every request from the boards' sysfs files, and the 9x virtual device, which only
// maps memory.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver.h"
#include "platform/pci/pci_board.h"
#include "platform/pci/pci_port_bus.h"

namespace tessel::platform::pci {

// True for the two driver names, in any case.
bool isDriverName(std::string_view name);

class PciDriver final : public DriverHandle {
 public:
  // The device `name` over `boards` (board index = position, in address order) and the machine's
  // `devices` (for configuration space); null with "no such device" for another name.
  static std::unique_ptr<PciDriver> open(std::string_view name,
                                         std::vector<std::shared_ptr<const PciBoard>> boards,
                                         std::vector<PciDevice> devices, std::string* error);

  bool ioControl(uint32_t code, DriverRequest& block, uint32_t inBytes) override;

 private:
  PciDriver(std::vector<std::shared_ptr<const PciBoard>> boards, std::vector<PciDevice> devices, bool vxd);
  bool serveNt(uint32_t code, DriverRequest& block, int args);
  bool serveVxd(uint32_t code, DriverRequest& block, int args);
  // The board of a (device id, index) pair, or null.
  const PciBoard* boardOf(uintptr_t deviceId, uintptr_t index) const;
  uintptr_t map(const PciBoard& board);
  bool unmap(uintptr_t window);

  std::vector<std::shared_ptr<const PciBoard>> boards_;
  PciPortBus ports_;
  bool vxd_;
  // Windows this device mapped and has not released. Closing the device leaves them mapped, as the
  // simulated board's device does: a program may still hold the address.
  std::vector<uint8_t*> windows_;
};

}  // namespace tessel::platform::pci

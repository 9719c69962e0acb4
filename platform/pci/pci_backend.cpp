// Finding and opening the boards for the driver and the direct path's port space.
#include "platform/pci/pci_backend.h"

#include "platform/pci/pci_driver.h"

namespace tessel::platform::pci {

std::vector<std::shared_ptr<const PciBoard>> openBoards(const std::vector<PciDevice>& devices,
                                                        std::string* firstFailure) {
  std::vector<std::shared_ptr<const PciBoard>> boards;
  for (const PciDevice& device : boardDevices(devices)) {
    std::string error;
    if (std::shared_ptr<const PciBoard> board = PciBoard::open(device, &error)) {
      boards.push_back(std::move(board));
    } else if (firstFailure != nullptr && firstFailure->empty()) {
      *firstFailure = error;
    }
  }
  return boards;
}

std::unique_ptr<DriverHandle> PciDrivers::open(std::string_view deviceName, std::string* reason) {
  if (!isDriverName(deviceName)) {
    if (reason != nullptr) *reason = "no such device";
    return nullptr;
  }
  std::vector<PciDevice> devices = listPciDevices(root_);
  std::string failure;
  std::vector<std::shared_ptr<const PciBoard>> boards = openBoards(devices, &failure);
  // A board left out would move the index of every board after it: the driver does not open.
  if (!failure.empty()) {
    if (reason != nullptr) *reason = failure;
    return nullptr;
  }
  {
    std::lock_guard guard(lock_);
    lastBoards_ = boards;
    lastDevices_ = devices;
    generation_.fetch_add(1, std::memory_order_release);
  }
  return PciDriver::open(deviceName, std::move(boards), std::move(devices), reason);
}

void PciDrivers::lastFound(std::vector<std::shared_ptr<const PciBoard>>& boards,
                           std::vector<PciDevice>& devices, uint64_t& generation) {
  std::lock_guard guard(lock_);
  boards = lastBoards_;
  devices = lastDevices_;
  generation = generation_.load(std::memory_order_relaxed);
}

PciPortBus& PciPorts::bus() {
  if (drivers_.generation() != seenGeneration_) {
    std::vector<std::shared_ptr<const PciBoard>> boards;
    std::vector<PciDevice> devices;
    drivers_.lastFound(boards, devices, seenGeneration_);
    if (bus_) {
      bus_->use(std::move(boards), std::move(devices));
    } else {
      bus_ = std::make_unique<PciPortBus>(std::move(boards), std::move(devices));
    }
  } else if (!bus_) {
    std::vector<PciDevice> devices = listPciDevices(drivers_.root());
    bus_ = std::make_unique<PciPortBus>(openBoards(devices), std::move(devices));
  }
  return *bus_;
}

}  // namespace tessel::platform::pci

// The backend choice and the system's driver and port space that follow from it.
#include "platform/backend.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/driver.h"
#include "platform/pci/pci_backend.h"
#include "platform/pci/sysfs_devices.h"
#include "platform/ports.h"
#include "platform/sim/sim_backend.h"

namespace tessel::platform {
namespace {

struct Choice {
  Backend backend;
  std::string sysfsRoot;  // taken with the choice, so that the boards it saw are the ones served
};

const Choice& choice() {
  static const Choice made = [] {
    Choice c{Backend::Simulated, pci::sysfsRoot()};
    const char* forced = std::getenv("TESSEL_BACKEND");
    if (forced != nullptr && std::strcmp(forced, "pci") == 0) {
      c.backend = Backend::Pci;
    } else if (forced == nullptr || std::strcmp(forced, "sim") != 0) {
      if (pci::boardPresent(c.sysfsRoot)) c.backend = Backend::Pci;
    }
    return c;
  }();
  return made;
}

pci::PciDrivers& pciDrivers() {
  static pci::PciDrivers drivers(choice().sysfsRoot);
  return drivers;
}

}  // namespace

Backend systemBackend() { return choice().backend; }

const char* backendName(Backend backend) { return backend == Backend::Pci ? "pci" : "sim"; }

DriverOpener& systemDrivers() {
  if (systemBackend() == Backend::Pci) return pciDrivers();
  return simulatedDrivers();
}

PortSpace& systemPorts() {
  if (systemBackend() == Backend::Pci) {
    static pci::PciPorts ports(pciDrivers());
    return ports;
  }
  return simulatedPorts();
}

}  // namespace tessel::platform

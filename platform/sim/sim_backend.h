// The simulated board's driver and port space, as the backend choice hands them out.
#pragma once

#include "platform/driver.h"
#include "platform/ports.h"

namespace tessel::platform {

DriverOpener& simulatedDrivers();
PortSpace& simulatedPorts();

}  // namespace tessel::platform

// Which backend serves the board: the simulated board, or real boards on the PCI bus reached
// through sysfs. The one place that chooses; nothing above the seams asks, except to tell a person.
#pragma once

namespace tessel::platform {

enum class Backend { Simulated, Pci };

// Chosen once per process, at the first call: TESSEL_BACKEND=pci or TESSEL_BACKEND=sim forces one;
// otherwise (unset or any other value) the PCI backend when at least one device with the board's
// vendor and device ids exists under $TESSEL_SYSFS/bus/pci/devices/ (/sys by default), else the
// simulated board.
Backend systemBackend();

// The name programs show for a backend: "pci" or "sim".
const char* backendName(Backend backend);
// The name of the backend that serves this process.
inline const char* systemBackendName() { return backendName(systemBackend()); }

}  // namespace tessel::platform

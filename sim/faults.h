// Failures the simulated board shows on purpose (tesselsim fault), so that a program's error paths
// can be rehearsed. Each is something a real board or its driver can do.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessel::sim {

// The faults that are on or off: bits of MachineRecord::faults.
enum class Fault : uint32_t {
  CaptureStuck = 1u << 0,       // register 0 reads busy (bit 0) whatever happens
  FieldStopped = 1u << 1,       // the field toggle (register 0 bit 7) stays 0
  AveragingUnitLost = 1u << 2,  // register 2 answers as with no averaging unit fitted
  WritePageLost = 1u << 3,      // register 3 answers as with no write-page function
  BoardRemoved = 1u << 4,       // every board left the bus under the programs using it
};

// The refused-requests fault is a period, not a bit: 0 off, 1 every request, N every Nth.
inline constexpr std::string_view kRefuseRequestsName = "refuse-requests";

struct FaultInfo {
  std::string_view name;     // as typed after `tesselsim fault`
  std::optional<Fault> bit;  // none: refuse-requests
  std::string_view effect;   // one line for --help and the listing
};

// Every fault, in the order --help and the listing show them.
std::span<const FaultInfo> faultCatalogue();
const FaultInfo* findFault(std::string_view name);

// The faults that are on, for status: "capture-stuck, refuse-requests (every 3rd request)", or
// "none".
std::string describeFaults(uint32_t faults, uint32_t refusePeriod);
// The state of one fault as the listing shows it: "on", "off", "every request", "every 3rd request".
std::string faultState(const FaultInfo& fault, uint32_t faults, uint32_t refusePeriod);

}  // namespace tessel::sim

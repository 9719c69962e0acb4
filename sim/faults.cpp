// The fault catalogue: names, effects and how a state reads.
#include "sim/faults.h"

#include <array>

namespace tessel::sim {
namespace {

constexpr std::array<FaultInfo, 6> kFaults = {{
    {"capture-stuck", Fault::CaptureStuck,
     "captures never end: the busy bit (register 0 bit 0) reads set, even with no capture"},
    {"field-stopped", Fault::FieldStopped, "the field toggle (register 0 bit 7) stops changing: it reads 0"},
    {kRefuseRequestsName, std::nullopt,
     "the driver refuses requests: every one, or every Nth (on = every; off)"},
    {"averaging-unit-lost", Fault::AveragingUnitLost,
     "the averaging unit stops answering: register 2 reads as with no unit fitted"},
    {"write-page-lost", Fault::WritePageLost, "the write-page function stops answering: register 3 reads 0"},
    {"board-removed", Fault::BoardRemoved,
     "the boards leave the bus under running programs: their requests fail, registers and\n"
     "frame memory read all ones, writes go nowhere, captures write nothing; opening the\n"
     "device fails. Off again, the boards are back for programs that open the device anew"},
}};

std::string ordinal(uint32_t n) {
  const char* suffix = "th";
  if (n % 100 < 11 || n % 100 > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

}  // namespace

std::span<const FaultInfo> faultCatalogue() { return kFaults; }

const FaultInfo* findFault(std::string_view name) {
  for (const FaultInfo& fault : kFaults)
    if (fault.name == name) return &fault;
  return nullptr;
}

std::string faultState(const FaultInfo& fault, uint32_t faults, uint32_t refusePeriod) {
  if (fault.bit) return (faults & static_cast<uint32_t>(*fault.bit)) != 0 ? "on" : "off";
  if (refusePeriod == 0) return "off";
  if (refusePeriod == 1) return "every request";
  return "every " + ordinal(refusePeriod) + " request";
}

std::string describeFaults(uint32_t faults, uint32_t refusePeriod) {
  std::string text;
  for (const FaultInfo& fault : kFaults) {
    std::string state = faultState(fault, faults, refusePeriod);
    if (state == "off") continue;
    if (!text.empty()) text += ", ";
    text += std::string(fault.name);
    if (!fault.bit) text += " (" + state + ")";
  }
  return text.empty() ? "none" : text;
}

}  // namespace tessel::sim

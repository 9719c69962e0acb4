// Typed requests to the board's driver: the one place that fills request blocks, with the byte
// count each request carries (8 = one argument, 12 = two, 16 = three).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/driver.h"

namespace tessel::platform {

// Borrows a driver handle; a null handle fails every request. Each read gives the driver's reply,
// or nothing when the request failed (callers that want all ones then say so with value_or).
class DriverClient {
 public:
  explicit DriverClient(DriverHandle* driver) : driver_(driver) {}

  // NT device.
  std::optional<uintptr_t> mapFrameMemory(uint32_t deviceId, uint32_t boardIndex) const;  // -1: no board
  bool unmapFrameMemory(uintptr_t window) const;
  // Register 0: physical base with flags in the low 4 bits; 1: the I/O base. -1: no board.
  std::optional<uintptr_t> readBaseAddress(uint32_t deviceId, uint32_t boardIndex, uint32_t reg) const;
  std::optional<uint32_t> readPciConfig(uint32_t deviceId, uint32_t boardIndex, uint32_t offset) const;
  std::optional<uint32_t> inPort8(uint16_t port) const;
  std::optional<uint32_t> inPort16(uint16_t port) const;
  std::optional<uint32_t> inPort32(uint16_t port) const;
  // The whole value travels; the driver writes as many of its bits as the port is wide.
  bool outPort8(uint16_t port, uint32_t value) const;
  bool outPort16(uint16_t port, uint32_t value) const;

  // 9x virtual device: maps the 2 MB window at a physical base, and releases it.
  std::optional<uintptr_t> vxdMapPhysical(uint32_t physicalBase) const;
  bool vxdUnmap(uintptr_t linear) const;

 private:
  std::optional<uintptr_t> send(uint32_t code, uint32_t inBytes, uintptr_t a0, uintptr_t a1 = 0,
                                uintptr_t a2 = 0) const;
  DriverHandle* driver_;
};

}  // namespace tessel::platform

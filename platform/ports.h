// Port seam: the processor's port instructions, used on the direct (non-NT) path.
#pragma once

#include <cstdint>

namespace tessel::platform {

// An I/O port space. Ports nobody decodes read as all ones and ignore writes.
class PortSpace {
 public:
  virtual ~PortSpace() = default;
  virtual uint8_t in8(uint16_t port) = 0;
  virtual uint16_t in16(uint16_t port) = 0;
  virtual uint32_t in32(uint16_t port) = 0;
  virtual void out8(uint16_t port, uint8_t value) = 0;
  virtual void out16(uint16_t port, uint16_t value) = 0;
  virtual void out32(uint16_t port, uint32_t value) = 0;
};

// The port space this process reaches directly: the one of the backend that serves this process
// (platform/backend.h).
PortSpace& systemPorts();

}  // namespace tessel::platform

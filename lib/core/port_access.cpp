// The two port paths. On the NT path every access is one driver request; a failed read reads as
// all ones, as with a reply slot preset to -1.
#include "lib/core/port_access.h"

namespace tessel {
namespace {

constexpr uint32_t kAllOnes = 0xFFFFFFFF;

}  // namespace

int32_t inPort8(LibraryState& s, uint16_t port) {
  if (!s.platformIsNt) return s.env.ports->in8(port);
  return static_cast<int32_t>(boundDriver(s).inPort8(port).value_or(kAllOnes));
}

int32_t inPort16(LibraryState& s, uint16_t port) {
  if (!s.platformIsNt) return s.env.ports->in16(port);
  return static_cast<int32_t>(boundDriver(s).inPort16(port).value_or(0xFFFF));
}

int32_t outPort8(LibraryState& s, uint16_t port, int32_t value) {
  if (!s.platformIsNt) {
    s.env.ports->out8(port, static_cast<uint8_t>(value));
    return 1;
  }
  // The whole value travels; the driver writes its low byte.
  return boundDriver(s).outPort8(port, static_cast<uint32_t>(value)) ? 1 : 0;
}

int32_t outPort16(LibraryState& s, uint16_t port, int32_t value) {
  if (!s.platformIsNt) {
    s.env.ports->out16(port, static_cast<uint16_t>(value));
    return 1;
  }
  return boundDriver(s).outPort16(port, static_cast<uint32_t>(value) & 0xFFFF) ? 1 : 0;
}

int32_t outRegister(LibraryState& s, uint16_t reg, uint16_t value) {
  auto port = static_cast<uint16_t>(s.frame.ioBase + (reg & 3));
  uint8_t byte = static_cast<uint8_t>(value);
  if (!s.platformIsNt) {
    s.env.ports->out8(port, byte);
    return byte;
  }
  return boundDriver(s).outPort8(port, byte) ? 1 : 0;
}

int32_t outDword(LibraryState& s, uint32_t value) {
  if (!s.platformIsNt) {
    s.env.ports->out32(s.frame.ioBase, value);
    return static_cast<int32_t>(value);
  }
  // The NT driver has no dword write; the word request carries the whole value.
  return boundDriver(s).outPort16(s.frame.ioBase, value) ? 1 : 0;
}

uint32_t inDword(LibraryState& s) {
  if (!s.platformIsNt) return s.env.ports->in32(s.frame.ioBase);
  return boundDriver(s).inPort32(s.frame.ioBase).value_or(kAllOnes);
}

uint8_t readRegister(LibraryState& s, int reg) {
  return static_cast<uint8_t>(inPort8(s, static_cast<uint16_t>(s.frame.ioBase + reg)));
}

}  // namespace tessel

// The two port paths. On the NT path the request block follows the driver protocol: reads preset
// the reply slot with all ones so that a failed request reads as -1.
#include "lib/core/port_access.h"

#include "board/board_facts.h"

namespace tessel {
namespace {

using platform::DriverRequest;

bool send(LibraryState& s, uint32_t code, DriverRequest& block, uint32_t inBytes) {
  platform::DriverHandle* driver = platform::fromHandle(s.frame.driverHandle);
  return driver != nullptr && driver->ioControl(code, block, inBytes);
}

int32_t ntRead(LibraryState& s, uint32_t code, uint16_t port) {
  DriverRequest block;
  block.reply = ~uintptr_t{0};
  block.args[0] = port;
  send(s, code, block, 8);
  return static_cast<int32_t>(static_cast<uint32_t>(block.reply));
}

int32_t ntWrite(LibraryState& s, uint32_t code, uint16_t port, uint32_t value) {
  DriverRequest block;
  block.args[0] = port;
  block.args[1] = value;
  return send(s, code, block, 12) ? 1 : 0;
}

}  // namespace

int32_t inPort8(LibraryState& s, uint16_t port) {
  if (!s.platformIsNt) return s.env.ports->in8(port);
  return ntRead(s, board::kInPort8, port);
}

int32_t inPort16(LibraryState& s, uint16_t port) {
  if (!s.platformIsNt) return s.env.ports->in16(port);
  return ntRead(s, board::kInPort16, port) & 0xFFFF;
}

int32_t outPort8(LibraryState& s, uint16_t port, int32_t value) {
  if (!s.platformIsNt) {
    s.env.ports->out8(port, static_cast<uint8_t>(value));
    return 1;
  }
  // The whole value travels; the driver writes its low byte.
  return ntWrite(s, board::kOutPort8, port, static_cast<uint32_t>(value));
}

int32_t outPort16(LibraryState& s, uint16_t port, int32_t value) {
  if (!s.platformIsNt) {
    s.env.ports->out16(port, static_cast<uint16_t>(value));
    return 1;
  }
  return ntWrite(s, board::kOutPort16, port, static_cast<uint32_t>(value) & 0xFFFF);
}

int32_t outRegister(LibraryState& s, uint16_t reg, uint16_t value) {
  auto port = static_cast<uint16_t>(s.frame.ioBase + (reg & 3));
  uint8_t byte = static_cast<uint8_t>(value);
  if (!s.platformIsNt) {
    s.env.ports->out8(port, byte);
    return byte;
  }
  return ntWrite(s, board::kOutPort8, port, byte);
}

int32_t outDword(LibraryState& s, uint32_t value) {
  if (!s.platformIsNt) {
    s.env.ports->out32(s.frame.ioBase, value);
    return static_cast<int32_t>(value);
  }
  // The NT driver has no dword write; the word request carries the whole value.
  return ntWrite(s, board::kOutPort16, s.frame.ioBase, value);
}

uint32_t inDword(LibraryState& s) {
  if (!s.platformIsNt) return s.env.ports->in32(s.frame.ioBase);
  return static_cast<uint32_t>(ntRead(s, board::kInPort32, s.frame.ioBase));
}

uint8_t readRegister(LibraryState& s, int reg) {
  return static_cast<uint8_t>(inPort8(s, static_cast<uint16_t>(s.frame.ioBase + reg)));
}

}  // namespace tessel

// The control panel's registers over the library's port primitives.
#include "lib/panel/register_port.h"

#include "lib/core/port_access.h"

namespace tessel::panel {

uint8_t LibraryRegisterPort::read8(uint16_t offset) {
  const int32_t value = inPort8(state_, port(offset));
  if (value == -1) ++refused_;
  return static_cast<uint8_t>(value);
}

void LibraryRegisterPort::write8(uint16_t offset, uint8_t value) {
  if (outPort8(state_, port(offset), value) == 0) ++refused_;
}

uint16_t LibraryRegisterPort::read16(uint16_t offset) {
  return static_cast<uint16_t>(inPort16(state_, port(offset)));
}

void LibraryRegisterPort::write16(uint16_t offset, uint16_t value) {
  if (outPort16(state_, port(offset), value) == 0) ++refused_;
}

}  // namespace tessel::panel

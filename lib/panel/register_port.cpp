// The control panel's registers over the library's port primitives.
#include "lib/panel/register_port.h"

#include "lib/core/port_access.h"

namespace tessel::panel {

uint8_t LibraryRegisterPort::read8(uint16_t offset) {
  return static_cast<uint8_t>(inPort8(state_, port(offset)));
}

void LibraryRegisterPort::write8(uint16_t offset, uint8_t value) { outPort8(state_, port(offset), value); }

uint16_t LibraryRegisterPort::read16(uint16_t offset) {
  return static_cast<uint16_t>(inPort16(state_, port(offset)));
}

void LibraryRegisterPort::write16(uint16_t offset, uint16_t value) { outPort16(state_, port(offset), value); }

}  // namespace tessel::panel

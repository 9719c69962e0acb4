// Register and port primitives: each access is one driver request on the NT path and one port
// instruction on the direct path.
#pragma once

#include <cstdint>

#include "lib/core/library_state.h"

namespace tessel {

// Absolute ports. Reads give -1 (NT, request failed) or the value; writes give the success flag
// (NT) or 1 (direct).
int32_t inPort8(LibraryState& s, uint16_t port);   // NT failure: -1
int32_t inPort16(LibraryState& s, uint16_t port);  // NT failure: 0xFFFF
int32_t outPort8(LibraryState& s, uint16_t port, int32_t value);
int32_t outPort16(LibraryState& s, uint16_t port, int32_t value);

// Board registers relative to the I/O base.
int32_t outRegister(LibraryState& s, uint16_t reg, uint16_t value);  // port = I/O base + (reg AND 3)
int32_t outDword(LibraryState& s, uint32_t value);                   // registers 0-3 at once
uint32_t inDword(LibraryState& s);

// Register n (0-3) as the library reads it for its own decisions: a failed read shows all bits set.
uint8_t readRegister(LibraryState& s, int reg);

}  // namespace tessel

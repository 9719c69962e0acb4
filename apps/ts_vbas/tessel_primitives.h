// The Tessel library's primitives whose names ts_vbas exports itself.
#pragma once

#include <cstdint>

namespace ts_vbas {

// Entry points of the Tessel library's own outb, outdw, indw, vmrd_* and vmwr_*. ts_vbas defines
// routines of the same names, so an ordinary call by name from inside ts_vbas would land in
// ts_vbas again; these are looked up in the Tessel library's handle instead.
struct TesselPrimitives {
  int32_t (*outb)(uint16_t reg, uint16_t value);
  int32_t (*outdw)(uint32_t value);
  uint32_t (*indw)();
  uint16_t (*vmrd_b)(int32_t offset);
  uint32_t (*vmrd_w)(int32_t offset);
  uint32_t (*vmrd_d)(int32_t offset);
  void (*vmwr_b)(int32_t offset, int32_t value);
  void (*vmwr_w)(int32_t offset, int32_t value);
  void (*vmwr_d)(int32_t offset, int32_t value);
};

// The primitives of the Tessel library that ts_vbas is linked with, or null when they cannot be
// found there (the library then lacks an export: ts_vbas cannot work).
const TesselPrimitives* tesselPrimitives();

}  // namespace ts_vbas

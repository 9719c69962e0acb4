// The routines of ts_vbas: board selection through the Tessel library's frmOpen, and the register
// and frame-memory routines passed on to its primitives once a board is selected.
#include <cstdint>
#include <cstdio>
#include <string>

#include "apps/ts_vbas/tessel_primitives.h"
#include "apps/ts_vbas/ts_vbas.h"
#include "board/board_facts.h"
#include "lib/tessel.h"
#include "platform/driver.h"

namespace {

// The library's one piece of state: the primitives of the Tessel library while a board is
// selected, null before (or after a failed selection).
const ts_vbas::TesselPrimitives* selected = nullptr;

// True when `size` bytes from `offset` lie in the board's frame memory. frmOpen places the memory
// base at the start of the 2 MB window, so the offsets count from there.
bool inFrameMemory(int32_t offset, uint32_t size) {
  return offset >= 0 && static_cast<uint32_t>(offset) <= tessel::board::kWindowSize - size;
}

// Why the board's driver cannot be opened, on standard error: a form-based program shows only that
// no board was selected, and the reason (a board's files the user may not open, say) is the
// driver's to give.
void tellWhyTheDriverFails() {
  std::string reason;
  if (tessel::platform::systemDrivers().open(tessel::board::kNtDeviceName, &reason) == nullptr &&
      !reason.empty())
    std::fprintf(stderr, "ts_vbas: %s\n", reason.c_str());
}

}  // namespace

extern "C" {

int32_t brdSelect(int32_t deviceId, int32_t boardIndex) {
  selected = nullptr;
  const ts_vbas::TesselPrimitives* primitives = ts_vbas::tesselPrimitives();
  if (primitives == nullptr) return 0;
  uintptr_t memoryBase = 0;
  uint16_t ioBase = 0;
  if (frmOpen(deviceId, boardIndex, &memoryBase, &ioBase) == 0) {
    tellWhyTheDriverFails();
    return 0;
  }
  if (memoryBase == ~uintptr_t{0} || ioBase == 0xFFFF) {
    // The driver is open but there is no such board: nothing stays open for it.
    frmClose(memoryBase);
    return 0;
  }
  selected = primitives;
  return 1;
}

int32_t outb(uint16_t reg, uint16_t value) { return selected != nullptr ? selected->outb(reg, value) : 0; }
int32_t outdw(uint32_t value) { return selected != nullptr ? selected->outdw(value) : 0; }
uint32_t indw(void) { return selected != nullptr ? selected->indw() : 0; }

uint16_t vmrd_b(int32_t offset) {
  return selected != nullptr && inFrameMemory(offset, 1) ? selected->vmrd_b(offset) : 0;
}
uint32_t vmrd_w(int32_t offset) {
  return selected != nullptr && inFrameMemory(offset, 2) ? selected->vmrd_w(offset) : 0;
}
uint32_t vmrd_d(int32_t offset) {
  return selected != nullptr && inFrameMemory(offset, 4) ? selected->vmrd_d(offset) : 0;
}
void vmwr_b(int32_t offset, int32_t value) {
  if (selected != nullptr && inFrameMemory(offset, 1)) selected->vmwr_b(offset, value);
}
void vmwr_w(int32_t offset, int32_t value) {
  if (selected != nullptr && inFrameMemory(offset, 2)) selected->vmwr_w(offset, value);
}
void vmwr_d(int32_t offset, int32_t value) {
  if (selected != nullptr && inFrameMemory(offset, 4)) selected->vmwr_d(offset, value);
}

}  // extern "C"

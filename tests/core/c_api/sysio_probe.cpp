// The same as sysio_probe.c for a C++ program: the system's port header first, then the library's
// header with its port functions prefixed.
#include <sys/io.h>

#define TESSEL_PREFIX_PORT_FUNCTIONS
#include <cinttypes>
#include <cstdio>

#include "tessel.h"

int main() {
  // The system's outb keeps its name and signature; the library's is tessel_outb.
  void (*systemOutb)(unsigned char, unsigned short) = outb;
  uintptr_t base = 0;
  uint16_t io = 0;
  if (frmOpen(TESSEL_DEVICE_ID, 0, &base, &io) == 0 || io == 0xFFFF) {
    std::printf("no board\n");
    return 1;
  }
  int32_t written = tessel_outb(6, 0x105);  // register 2: only the low 8 bits
  std::printf("outb %s reg2 %02" PRIX32 "\n", written != 0 ? "done" : "failed",
              static_cast<uint32_t>(_vinp(static_cast<uint16_t>(io + 2))) & 0x07);
  written = tessel_outdw(0x0150u);  // register 0 0x50, register 1 1 (access page 1)
  std::printf("outdw %s reg1 %02" PRIX32 "\n", written != 0 ? "done" : "failed", (tessel_indw() >> 8) & 0x03);
  frmClose(base);
  return systemOutb != nullptr ? 0 : 1;
}

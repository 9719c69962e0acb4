/* A C program that includes the system's port header, whose outb writes a port directly, and then
 * the library's header with its port functions prefixed: both outb stay usable side by side. It
 * binds board 0, writes register 2 with tessel_outb and registers 0 and 1 with tessel_outdw, and
 * prints what it reads back. */
#include <sys/io.h>

#define TESSEL_PREFIX_PORT_FUNCTIONS
#include <inttypes.h>
#include <stdio.h>

#include "tessel.h"

int main(void) {
  /* The system's outb, with its own signature, is still the one the name outb means. */
  void (*system_outb)(unsigned char, unsigned short) = outb;
  uintptr_t base = 0;
  uint16_t io = 0;
  if (frmOpen(TESSEL_DEVICE_ID, 0, &base, &io) == 0 || io == 0xFFFF) {
    printf("no board\n");
    return 1;
  }
  int32_t written = tessel_outb(6, 0x105); /* register 2: only the low 8 bits */
  printf("outb %s reg2 %02" PRIX32 "\n", written != 0 ? "done" : "failed",
         (uint32_t)_vinp((uint16_t)(io + 2)) & 0x07);
  written = tessel_outdw(0x0150u); /* register 0 0x50, register 1 1 (access page 1) */
  printf("outdw %s reg1 %02" PRIX32 "\n", written != 0 ? "done" : "failed", (tessel_indw() >> 8) & 0x03);
  frmClose(base);
  return system_outb != NULL ? 0 : 1;
}

/* A C program that uses the library through its public header alone, as an outside program does.
 *   tessel_probe write   binds board 0, writes pixels and register 2
 *   tessel_probe read    binds board 0 and prints what it finds
 *   tessel_probe state   prints the load-time error code and the binding answers
 *   tessel_probe panel   binds board 0 and opens the control panel, as a program without a toolkit */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "tessel.h"

int main(int argc, char **argv) {
  const char *mode = argc > 1 ? argv[1] : "";
  uintptr_t base = 0;
  uint16_t io = 0;
  if (strcmp(mode, "state") == 0) {
    printf("error %" PRId32 "\n", cgeterr());
    printf("pci %08" PRIX32 " %08" PRIX32 "\n", GetPCI(0, 0), GetPCI(0, 7));
    intptr_t first = frmOpen(TESSEL_DEVICE_ID, 7, &base, &io);
    printf("missing %s %s %04X\n", first != 0 ? "handle" : "none", base == UINTPTR_MAX ? "all-ones" : "mapped", io);
    intptr_t second = frmOpen(TESSEL_DEVICE_ID, 0, &base, &io);
    printf("again %s\n", second == first ? "same-handle" : "new-handle");
    int32_t closed = frmClose(base);
    printf("close %" PRId32 " %" PRId32 "\n", closed, frmClose(base));
    return 0;
  }
  intptr_t handle = frmOpen(TESSEL_DEVICE_ID, 0, &base, &io);
  if (handle == 0) {
    printf("no driver\n");
    return 1;
  }
  if (strcmp(mode, "panel") == 0) {
    printf("panel %" PRId32 "\n", cpanel(0, 0));
  } else if (strcmp(mode, "write") == 0) {
    vmwr_b(100, 0x1AB);
    vmwr_w(200, 0x4321);
    vmwr_d(0x1FFFFC, 0x12345678);
    outb(6, 0x05); /* register 2 */
  } else {
    printf("byte %u word %04" PRIX32 " dword %08" PRIX32 " reg2 %02" PRIX32 "\n", vmrd_b(100), vmrd_w(200),
           vmrd_d(0x1FFFFC), (uint32_t)_vinp((uint16_t)(io + 2)) & 0x07);
  }
  frmClose(base);
  return 0;
}

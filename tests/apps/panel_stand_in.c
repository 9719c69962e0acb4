/* A stand-in for the library's cpanel, put in front of it with LD_PRELOAD in the launcher's
 * process tests: it says which board it was opened for and stays open until the test writes a
 * line to the program's standard input (or closes it), as a person closing the panel would. */
#include <stdint.h>
#include <stdio.h>

__attribute__((visibility("default"))) int32_t cpanel(uintptr_t parent, int32_t board) {
  printf("panel %d %lu\n", (int)board, (unsigned long)parent);
  fflush(stdout);
  char line[64];
  if (fgets(line, sizeof line, stdin) == NULL) return 1;
  return 1;
}

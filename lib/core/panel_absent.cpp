// cpanel in a library built without the control panel area: no dialog can be shown, so the call
// says so on standard error and answers 0, as when no display can be opened.
#include <cstdio>

#include "lib/tessel.h"

extern "C" int32_t cpanel(uintptr_t, int32_t) {
  std::fputs("cpanel: this library was built without the control panel\n", stderr);
  return 0;
}

// Counting the page faults of a loop of writes, outside any sanitizer's instrumentation.
#include "tests/support/page_faults.h"

#include <sys/resource.h>

namespace tessel::test {

[[gnu::no_sanitize_address]] long faultsWritingPages(uintptr_t from, size_t length) {
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  for (size_t i = 0; i < length; i += 4096) reinterpret_cast<volatile uint8_t*>(from)[i] = 1;
  getrusage(RUSAGE_SELF, &after);
  return after.ru_minflt - before.ru_minflt;
}

}  // namespace tessel::test

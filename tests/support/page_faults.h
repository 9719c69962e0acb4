// Page faults a stretch of work takes, for tests of how memory gets mapped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessel::test {

// Faults the process takes while one byte is written into each 4 KB page of
// [from, from + length). The writes are not instrumented: a sanitizer's shadow memory would take
// faults of its own.
long faultsWritingPages(uintptr_t from, size_t length);

}  // namespace tessel::test

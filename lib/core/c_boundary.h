// The one policy of the C exports: no exception crosses into C. Each export runs its body through
// one of these guards, which ends the call with the export's failure result instead.
#pragma once

#include <new>

#include "lib/core/lib_error.h"
#include "lib/core/library_state.h"

namespace tessel {

// For exports without an error code.
template <typename Result, typename Body>
Result guardExport(Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

template <typename Body>
void guardExport(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

// For exports that report failures through the last error: a working buffer that cannot be
// allocated is ErrNoMemory; any other exception leaves the code as it was.
template <typename Result, typename Body>
Result guardReportingExport(Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    libraryState().fail(ErrNoMemory);
    return failure;
  } catch (...) {
    return failure;
  }
}

}  // namespace tessel

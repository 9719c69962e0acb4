// The C boundary's guards: an exception ends an export with its failure result, and an
// allocation failure of an export that reports errors is ErrNoMemory.
#include "lib/core/c_boundary.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessel::test {
namespace {

TEST(CBoundary, ExceptionsBecomeFailureResults) {
  LibraryState& s = libraryState();
  s.lastError = ErrNone;
  EXPECT_EQ(guardExport(-1, []() -> int { throw std::runtime_error("x"); }), -1);
  EXPECT_EQ(guardExport(-1, []() -> int { throw std::bad_alloc(); }), -1);
  EXPECT_EQ(s.lastError, ErrNone) << "exports without an error code set none";
  EXPECT_EQ(guardExport(-1, [] { return 7; }), 7);

  EXPECT_EQ(guardReportingExport(0, []() -> int { throw std::bad_alloc(); }), 0);
  EXPECT_EQ(s.lastError, ErrNoMemory);
  s.lastError = ErrFileRead;
  EXPECT_EQ(guardReportingExport(0, []() -> int { throw std::runtime_error("x"); }), 0);
  EXPECT_EQ(s.lastError, ErrFileRead);
  bool ran = false;
  guardExport([&] {
    ran = true;
    throw 1;
  });
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace tessel::test

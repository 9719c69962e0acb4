// The C exports of fill and processing reach the board that the process bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "board/board_facts.h"
#include "lib/tessel.h"
#include "tests/support/page_faults.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {
namespace {

TEST(DrawExports, WorkOnTheBoundBoard) {
  SimStore store;
  uintptr_t base = 0;
  uint16_t io = 0;
  ASSERT_NE(frmOpen(board::kDeviceId, 0, &base, &io), 0);
  uint8_t* frame = store.frame();
  std::fill(frame, frame + board::kWindowSize, 100);

  EXPECT_EQ(grabpaint(0, 0, 8, 2, 200, 2), 1);
  EXPECT_EQ(frame[7], 200);
  EXPECT_EQ(frame[1024 + 7], 200);
  EXPECT_EQ(frame[8], 100);
  EXPECT_EQ(grabpaint(0, 0, 0, 2, 200, 2), 0);
  EXPECT_EQ(cgeterr(), 2);

  std::vector<uint8_t> bits(40000);
  EXPECT_EQ(binConvrt(150, 0, bits.data(), -1), 0);
  EXPECT_EQ(bits[0], 0xFF);
  EXPECT_EQ(bits[1], 0x00);

  std::vector<uint8_t> copy(320000);
  EXPECT_EQ(transVdata(1, copy.data(), 0), 0x80000);
  EXPECT_EQ(copy[0], 100);

  const int16_t negate[12] = {0, 0, 0, 0, 0, -256, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(cconvm(negate), 1);
  EXPECT_EQ(frame[0], 0);
  EXPECT_EQ(frame[511 * 1024 + 639], 0);
  EXPECT_EQ(frame[512 * 1024], 100);

#if defined(__x86_64__)
  EXPECT_EQ(checkMMX(), 0);
#endif
  frmClose(base);
}

// The exports that write frame memory in bulk announce the span they write to the driver, and the
// simulated board maps it writable in pieces of 64 KB: after a small write at the top left of a
// fresh window, the rest of its first 64 KB takes no page fault, where a fresh window takes one a
// page.
TEST(DrawExports, BulkWritesAnnounceTheirSpan) {
  SimStore store;
  const std::string shortRaw = store.dir() + "/line.raw", picture = store.dir() + "/small.bmp";
  std::ofstream(shortRaw, std::ios::binary) << std::string(640, '\x40');
  uintptr_t base = 0;
  uint16_t io = 0;
  ASSERT_NE(frmOpen(board::kDeviceId, 0, &base, &io), 0);
  ASSERT_EQ(csavedibm(picture.c_str(), 0, 0, 8, 2), 1);
  constexpr size_t kRest = 0x10000 - 4096;  // the first piece but its first page
  frmClose(base);
  ASSERT_NE(frmOpen(board::kDeviceId, 0, &base, &io), 0);
  const long fresh = faultsWritingPages(base + 4096, kRest);
  if (fresh < 15) GTEST_SKIP() << "this kernel maps shared file pages for writing in larger pieces";
  const std::vector<std::pair<const char*, std::function<void()>>> writes = {
      {"grabpaint", [] { EXPECT_EQ(grabpaint(0, 0, 8, 2, 7, 2), 1); }},
      {"grabrestore", [&] { grabrestore(shortRaw.c_str()); }},  // one line of 512: a short file
      {"cloaddibm", [&] { EXPECT_EQ(cloaddibm(picture.c_str(), 0, 0, 8, 2), 1); }},
  };
  for (const auto& [name, write] : writes) {
    frmClose(base);
    ASSERT_NE(frmOpen(board::kDeviceId, 0, &base, &io), 0);
    write();
    EXPECT_LE(faultsWritingPages(base + 4096, kRest), 1) << name << " (a fresh window: " << fresh << ")";
  }
  frmClose(base);
}

}  // namespace
}  // namespace tessel::test

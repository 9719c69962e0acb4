// The C exports of fill and processing reach the board that the process bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "lib/tessel.h"
#include "board/board_facts.h"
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

}  // namespace
}  // namespace tessel::test

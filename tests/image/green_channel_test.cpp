// The fast green extraction gives exactly the plain loop's bytes, whatever the length and the
// alignment, and writes nothing past the pixels it was given.
#include "lib/image/green_channel.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/image/image_rig.h"

namespace tessel {
namespace {

TEST(GreenChannel, FastPathMatchesThePlainLoop) {
  std::vector<uint8_t> pixels(3 * 700 + 1);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = test::patternByte(41, static_cast<uint32_t>(i));
  for (size_t offset : std::initializer_list<size_t>{0, 1}) {
    for (size_t count :
         std::initializer_list<size_t>{0, 1, 15, 16, 17, 31, 32, 33, 47, 48, 640, 700 - offset}) {
      std::vector<uint8_t> fast(count + 16, 0xCC), plain(count + 16, 0xCC);
      extractGreens(pixels.data() + offset, fast.data(), count);
      extractGreensScalar(pixels.data() + offset, plain.data(), count);
      EXPECT_EQ(fast, plain) << "count " << count << " offset " << offset;
      for (size_t j = 0; j < count; ++j) ASSERT_EQ(plain[j], pixels[offset + 3 * j + 1]);
    }
  }
}

}  // namespace
}  // namespace tessel

// The fast palette lookup gives exactly the plain loop's bytes, whatever the length, the alignment
// and the table, and writes nothing past the pixels it was given.
#include "lib/image/palette_lookup.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/image/image_rig.h"

namespace tessel {
namespace {

TEST(PaletteLookup, FastPathMatchesThePlainLoop) {
  std::vector<uint8_t> indices(700 + 1);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = test::patternByte(53, static_cast<uint32_t>(i));
  for (size_t i = 0; i < 256; ++i) indices[i] = static_cast<uint8_t>(i);  // every entry used
  std::array<uint8_t, 256> greys{};
  for (size_t i = 0; i < greys.size(); ++i) greys[i] = test::patternByte(7, static_cast<uint32_t>(i));
  for (size_t offset : std::initializer_list<size_t>{0, 1}) {
    for (size_t count : std::initializer_list<size_t>{0, 1, 63, 64, 65, 127, 128, 129, 640, 700 - offset}) {
      std::vector<uint8_t> fast(count + 64, 0xCC), plain(count + 64, 0xCC);
      lookUpGreys(indices.data() + offset, greys, fast.data(), count);
      lookUpGreysScalar(indices.data() + offset, greys, plain.data(), count);
      EXPECT_EQ(fast, plain) << "count " << count << " offset " << offset;
      for (size_t j = 0; j < count; ++j) ASSERT_EQ(plain[j], greys[indices[offset + j]]);
    }
  }
}

}  // namespace
}  // namespace tessel

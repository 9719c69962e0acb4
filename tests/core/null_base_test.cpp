// Every export that touches frame memory, called while no window is bound, as one table: with a
// null memory base, and after frmClose released the library's own window. None may touch frame
// memory or a file; each gives its failure result and, where it reports errors, ErrOutsideFrame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "board/board_facts.h"
#include "lib/tessel.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kUnchanged = TESSEL_ERR_TEN_BIT_MODE;  // the code each case starts from

// Sets the last error to ErrTenBitMode through the exports: a fill refused in 10-bit precision.
void presetError() {
  outb(1, board::kTenBitPrecision);
  ASSERT_EQ(grabpaint(0, 0, 1, 1, 0, 2), 0);
  ASSERT_EQ(cgeterr(), TESSEL_ERR_TEN_BIT_MODE);
  outb(1, 0);
}

struct Case {
  const char* what;
  std::function<int64_t()> call;
  int64_t result;
  int32_t error;
};

void runTable(SimStore& store, const std::string& dir) {
  const std::string picture = dir + "/picture.bmp", raw = dir + "/picture.raw";
  std::ofstream(picture, std::ios::binary) << std::string(2000, 'B');
  std::ofstream(raw, std::ios::binary) << std::string(327680, 'R');
  const std::string missing = dir + "/new.raw", missingBmp = dir + "/new.bmp";
  std::vector<uint8_t> buffer(640 * 1024, 0xCD);
  const int16_t kernel[12] = {0, 0, 0, 0, 0, 256, 0, 0, 0, 0, 0, 0};
  uint8_t font[60] = {};
  font[0] = 20;
  std::memcpy(font + 28, "Arial", 5);
  setdspfont(font);

  const Case cases[] = {
      {"vmrd_b", [] { return vmrd_b(0); }, 0, kUnchanged},
      {"vmrd_d", [] { return vmrd_d(0x1000); }, 0, kUnchanged},
      {"vmwr_d", [] { return vmwr_d(0, -1), 0; }, 0, kUnchanged},
      {"grabstore", [&] { return grabstore(missing.c_str()); }, 0, TESSEL_ERR_OUTSIDE_FRAME},
      {"grabrestore", [&] { return grabrestore(raw.c_str()); }, 0, TESSEL_ERR_OUTSIDE_FRAME},
      {"csavedibm", [&] { return csavedibm(missingBmp.c_str(), 0, 0, 8, 8); }, 0, TESSEL_ERR_OUTSIDE_FRAME},
      {"cloaddibm", [&] { return cloaddibm(picture.c_str(), 0, 0, 8, 8); }, 0, TESSEL_ERR_OUTSIDE_FRAME},
      {"grabpaint", [] { return grabpaint(0, 0, 10, 10, 1, 2); }, 0, TESSEL_ERR_OUTSIDE_FRAME},
      {"strdsp", [] { return strdsp(0, 0, 255, 3, "A"); }, 1, TESSEL_ERR_OUTSIDE_FRAME},
      {"chdsp", [] { return chdsp(0, 0, 255, 3, 0x41); }, 1, TESSEL_ERR_OUTSIDE_FRAME},
      {"cconvm", [&] { return cconvm(kernel); }, 1, kUnchanged},
      {"binConvrt", [&] { return binConvrt(128, 0, buffer.data(), 0); }, 0, kUnchanged},
      {"transVdata", [&] { return transVdata(0, buffer.data(), 0); }, 0, kUnchanged},
  };
  uint8_t* frame = store.frame();
  std::memset(frame, 0x77, board::kWindowSize);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    presetError();
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(cgeterr(), c.error);
  }
  EXPECT_TRUE(std::all_of(frame, frame + board::kWindowSize, [](uint8_t b) { return b == 0x77; }))
      << "frame memory was touched";
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xCD; }));
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(fs::exists(missingBmp));
  EXPECT_EQ(fs::file_size(raw), 327680u);
}

TEST(UnboundFrame, NullMemoryBase) {
  SimStore store;
  uintptr_t base = 0;
  uint16_t io = 0;
  const intptr_t handle = frmOpen(board::kDeviceId, 0, &base, &io);
  ASSERT_NE(handle, 0);
  setacsfrm(0, io, handle);  // registers reachable, no frame memory
  runTable(store, store.dir());
  frmClose(base);
}

// After frmClose the driver is closed: only the direct path still reaches the registers, so the
// table runs there; on the driver path the primitives must still read 0 without a crash.
TEST(UnboundFrame, WindowReleasedByFrmClose) {
  SimStore store;
  uintptr_t base = 0;
  uint16_t io = 0;
  ASSERT_NE(frmOpen(board::kDeviceId, 0, &base, &io), 0);
  store.frame()[16] = 0x42;
  ASSERT_EQ(vmrd_b(16), 0x42);
  ASSERT_NE(frmClose(base), 0);
  EXPECT_EQ(vmrd_b(16), 0);
  EXPECT_EQ(vmrd_d(0), 0u);
  const char* platform = std::getenv("TESSEL_PLATFORM");
  if (platform != nullptr && std::strcmp(platform, "9x") == 0) runTable(store, store.dir());
}

}  // namespace
}  // namespace tessel::test

// ts_vbas on the simulated board: loaded as the demo loads it, its routines reach the board, and
// the demo's drawing and clearing land in frame memory.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "apps/circle/curve_controls.h"
#include "apps/circle/curve_demo.h"
#include "apps/circle/vbas_library.h"
#include "apps/ts_vbas/ts_vbas.h"
#include "tests/support/paths.h"
#include "tests/support/sim_fixture.h"

namespace circle {
namespace {

using tessel::test::SimStore;

constexpr int32_t kDeviceId = 0x0A5C;
constexpr uint8_t kFieldToggle = 0x80;  // register 0 bit 7 changes on its own

// One store for the whole suite: the Tessel library keeps its driver open for the process, so
// every case in one process works on the same simulated machine.
class VbasBoard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { store_ = new SimStore(); }
  static void TearDownTestSuite() {
    delete store_;
    store_ = nullptr;
  }
  static std::string vbasPath() { return tessel::test::libDir() + "/" + kVbasFileName; }

  SimStore& store() { return *store_; }
  uint8_t* page0() { return store_->frame(); }

  static SimStore* store_;
};
SimStore* VbasBoard::store_ = nullptr;

CurveParameters standardParameters() {
  CurveControls controls;
  controls.restoreStandard();
  return controls.parameters();
}

TEST_F(VbasBoard, DemoDrawsAndClearsFrameMemory) {
  store().setReg(0, 0x06);
  store().setReg(1, 0x02);
  std::memset(page0(), 0x5A, 0x200000);

  VbasLibrary vbas(tessel::test::libDir());
  ASSERT_EQ(startBoard(vbas), StartResult::Started) << vbas.unavailableReason();
  EXPECT_EQ(store().reg(0) & ~kFieldToggle, 0x50);
  EXPECT_EQ(store().reg(1), 0x80);

  clearFrame(vbas);
  for (uint32_t line = 0; line < 512; ++line) {
    const uint8_t* bytes = page0() + line * 1024;
    ASSERT_TRUE(std::all_of(bytes, bytes + 640, [](uint8_t b) { return b == 0; })) << line;
    ASSERT_TRUE(std::all_of(bytes + 640, bytes + 1024, [](uint8_t b) { return b == 0x5A; })) << line;
  }
  EXPECT_EQ(page0()[0x80000], 0x5A);

  const CurveParameters standard = standardParameters();
  EXPECT_EQ(drawCurve(vbas, standard), 5760);
  std::set<uint32_t> drawn;
  for (CurvePoint p : lissajousPoints(standard)) drawn.insert(p.x + p.y * 1024u);
  for (uint32_t offset : drawn) ASSERT_EQ(page0()[offset], 255) << offset;
  EXPECT_EQ(page0()[243 * 1024 + 480], 255);
  EXPECT_EQ(page0()[122 * 1024 + 320], 255);
  size_t bright = 0;
  for (uint32_t line = 0; line < 512; ++line)
    bright += std::count(page0() + line * 1024, page0() + line * 1024 + 640, uint8_t{255});
  EXPECT_EQ(bright, drawn.size());
}

// The library's routines are its own, not the Tessel library's primitives of the same names that
// it calls in turn, and they act on the selected board.
TEST_F(VbasBoard, RoutinesAreTsVbasOwnAndReachTheBoard) {
  void* vbas = dlopen(vbasPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(vbas, nullptr) << dlerror();
  void* tessel = dlopen((tessel::test::libDir() + "/libtessel.so.1").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(tessel, nullptr) << "ts_vbas did not bring the Tessel library along";
  for (const char* name :
       {"outb", "outdw", "indw", "vmrd_b", "vmrd_w", "vmrd_d", "vmwr_b", "vmwr_w", "vmwr_d"}) {
    void* own = dlsym(vbas, name);
    ASSERT_NE(own, nullptr) << name;
    EXPECT_EQ(own, dlvsym(vbas, name, "TS_VBAS_1")) << name;
    EXPECT_NE(own, dlsym(tessel, name)) << name;
  }
  auto select = reinterpret_cast<decltype(&::brdSelect)>(dlsym(vbas, "brdSelect"));
  auto writeRegister = reinterpret_cast<decltype(&::outb)>(dlsym(vbas, "outb"));
  auto writeDword = reinterpret_cast<decltype(&::outdw)>(dlsym(vbas, "outdw"));
  auto readDword = reinterpret_cast<decltype(&::indw)>(dlsym(vbas, "indw"));
  auto writeByte = reinterpret_cast<decltype(&::vmwr_b)>(dlsym(vbas, "vmwr_b"));
  auto writeWord = reinterpret_cast<decltype(&::vmwr_w)>(dlsym(vbas, "vmwr_w"));
  auto writeFour = reinterpret_cast<decltype(&::vmwr_d)>(dlsym(vbas, "vmwr_d"));
  auto readByte = reinterpret_cast<decltype(&::vmrd_b)>(dlsym(vbas, "vmrd_b"));
  auto readWord = reinterpret_cast<decltype(&::vmrd_w)>(dlsym(vbas, "vmrd_w"));
  auto readFour = reinterpret_cast<decltype(&::vmrd_d)>(dlsym(vbas, "vmrd_d"));

  // A board that is not there is not selected; until one is, nothing is written.
  EXPECT_EQ(select(kDeviceId, 1), 0);
  store().setReg(1, 0x01);
  EXPECT_EQ(writeRegister(1, 0x80), 0);
  writeByte(10, 0x33);
  EXPECT_EQ(store().reg(1), 0x01);
  EXPECT_NE(page0()[10], 0x33);
  store().machine().setPlugged(false);
  EXPECT_EQ(select(kDeviceId, 0), 0);
  store().machine().setPlugged(true);

  ASSERT_NE(select(kDeviceId, 0), 0);
  EXPECT_NE(writeRegister(5, 0x80), 0);  // register 5 is register 1
  EXPECT_EQ(store().reg(1), 0x80);
  EXPECT_NE(writeDword(0x00008040), 0);
  EXPECT_EQ(store().reg(0) & ~kFieldToggle, 0x40);
  EXPECT_EQ(store().reg(1), 0x80);
  EXPECT_EQ(readDword() & 0xFFFF7F, 0x008040u);

  // Frame memory from the start of the 2 MB window, in every width.
  writeByte(0x1FFFFF, 0x1FF);
  EXPECT_EQ(page0()[0x1FFFFF], 0xFF);
  EXPECT_EQ(readByte(0x1FFFFF), 255);
  writeWord(0x100000, 0x1234);
  EXPECT_EQ(readWord(0x100000), 0x1234u);
  EXPECT_EQ(page0()[0x100001], 0x12);
  writeFour(0x80000, static_cast<int32_t>(0xDEADBEEF));
  EXPECT_EQ(readFour(0x80000), 0xDEADBEEFu);
  EXPECT_EQ(page0()[0x80003], 0xDE);

  // Nothing is made outside the frame memory.
  page0()[0] = 0x11;
  page0()[0x1FFFFE] = 0x22;
  writeByte(-1, 0);
  writeByte(0x200000, 0);
  writeWord(0x1FFFFF, 0);
  writeFour(0x1FFFFE, 0);
  writeFour(-2, 0);
  EXPECT_EQ(page0()[0], 0x11);
  EXPECT_EQ(page0()[0x1FFFFE], 0x22);
  EXPECT_EQ(page0()[0x1FFFFF], 0xFF);
  EXPECT_EQ(readByte(-1), 0);
  EXPECT_EQ(readFour(0x1FFFFD), 0u);
}

TEST_F(VbasBoard, MissingLibraryIsReportedAtTheFirstCall) {
  VbasLibrary vbas("/nonexistent-directory");
  EXPECT_TRUE(vbas.unavailableReason().empty());
  EXPECT_EQ(startBoard(vbas), StartResult::LibraryMissing);
  EXPECT_NE(vbas.unavailableReason().find(kVbasFileName), std::string::npos) << vbas.unavailableReason();
  vbas.vmwr_b(0, 255);  // calls after a failed load do nothing
}

}  // namespace
}  // namespace circle

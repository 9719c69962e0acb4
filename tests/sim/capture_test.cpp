// Captures on the simulated board: where the input lands in frame memory, the look-up table,
// averaging and integration at video timing, and continuous capture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "board/board_facts.h"
#include "sim/faults.h"
#include "sim/video_input.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {
namespace {

using namespace tessel::board;

constexpr uint8_t kMix = 0, kSeparateEven = 2, kSeparateOdd = 4, kSeparateFrame = 6;

// A picture whose every pixel says where it came from.
uint16_t patternLevel(uint32_t x, uint32_t y) { return static_cast<uint16_t>((x * 5 + y * 3) % 1024); }

std::vector<uint16_t> patternPicture() {
  std::vector<uint16_t> frame(sim::kInputLines * sim::kInputWidth);
  for (uint32_t y = 0; y < sim::kInputLines; ++y)
    for (uint32_t x = 0; x < sim::kInputWidth; ++x) frame[y * sim::kInputWidth + x] = patternLevel(x, y);
  return frame;
}

// Waits for `frames` frames by reading register 0, as a program polls it.
void waitFrames(sim::Board& board, uint32_t frames) {
  uint32_t until = board.field() + 2 * frames;
  while (static_cast<int32_t>(board.field() - until) < 0) board.read(0, 1);
}

// Starts a one-shot capture and polls register 0 until it ends; returns the fields it took.
uint32_t captureOnce(sim::Board& board, uint8_t reg0) {
  board.write(0, reg0 | kCaptureStart, 1);
  uint32_t start = board.field();
  for (int reads = 0; board.read(0, 1) & kCaptureStart; ++reads)
    if (reads > 1 << 20) ADD_FAILURE() << "the capture never ends";
  return board.field() - start;
}

// Where frame line y lies in each memory format, from the frame-memory layout.
std::optional<uint32_t> memoryLineOf(uint8_t format, uint32_t y) {
  switch (format) {
    case kMix:
      return y;
    case kSeparateEven:
      if (y % 2 != 0) return std::nullopt;
      return y / 2;
    case kSeparateOdd:
      if (y % 2 == 0) return std::nullopt;
      return 256 + (y - 1) / 2;
    default:
      return y % 2 == 0 ? y / 2 : 256 + (y - 1) / 2;
  }
}

struct PlacementCase {
  const char* what;
  uint8_t format;
  bool tenBit;
  uint8_t accessPage;
  uint8_t writePageMode;  // register 3 bits 0-2
  bool fullMemory;
  uint32_t page;  // where the frame must land
};

TEST(SimCapture, TheInputLandsWhereFormatPrecisionAndPageSay) {
  const PlacementCase cases[] = {
      {"mix, 8-bit, page 0", kMix, false, 0, 0, true, 0},
      {"separate even, page 1", kSeparateEven, false, 1, 0, true, 1},
      {"separate odd, page 2", kSeparateOdd, false, 2, 0, true, 2},
      {"separate frame, page 3", kSeparateFrame, false, 3, 0, true, 3},
      {"mix, 10-bit, page 1 spans pages 1 and 2", kMix, true, 1, 0, true, 1},
      {"separate frame, 10-bit", kSeparateFrame, true, 0, 0, true, 0},
      {"10-bit from page 3: nothing beyond the window", kMix, true, 3, 0, true, 3},
      {"write page 1 exclusive beats access page 2", kMix, false, 2, 3, true, 1},
      {"write page 0 same bank beats access page 3", kSeparateOdd, false, 3, 6, true, 0},
      {"write page mode 1 is no write page", kMix, false, 2, 1, true, 2},
      {"half memory, 10-bit from page 1: nothing beyond 1 MB", kSeparateFrame, true, 1, 0, false, 1},
  };
  const std::vector<uint16_t> picture = patternPicture();
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.what);
    sim::MachineConfig config = SimStore::defaultConfig();
    config.board.fullMemory = c.fullMemory;
    SimStore store(config);
    connectInput(store, sim::InputKind::Picture, 0, &picture);
    sim::Board& board = store.machine().board(0);
    std::memset(store.frame(), 0xAA, kWindowSize);
    store.setReg(1, static_cast<uint8_t>(c.accessPage | (c.tenBit ? kTenBitPrecision : 0)));
    store.setReg(3, static_cast<uint8_t>(c.writePageMode | 8));
    captureOnce(board, c.format);

    std::vector<uint8_t> expected(kWindowSize, 0xAA);
    size_t fitted = c.fullMemory ? kWindowSize : kWindowSize / 2;
    size_t pitch = c.tenBit ? 2048 : 1024, pixelBytes = c.tenBit ? 2 : 1;
    for (uint32_t y = 0; y < 512; ++y) {
      auto line = memoryLineOf(c.format, y);
      if (!line) continue;
      size_t start = c.page * kPageSize + *line * pitch;
      if (start + 640 * pixelBytes > fitted) continue;
      for (uint32_t x = 0; x < 640; ++x) {
        uint16_t level = patternLevel(x, y);
        if (c.tenBit) {
          expected[start + 2 * x] = static_cast<uint8_t>(level);
          expected[start + 2 * x + 1] = static_cast<uint8_t>(level >> 8);
        } else {
          expected[start + x] = static_cast<uint8_t>(level >> 2);
        }
      }
    }
    size_t differing = 0, first = kWindowSize;
    for (size_t i = 0; i < kWindowSize; ++i)
      if (store.frame()[i] != expected[i]) {
        ++differing;
        first = std::min(first, i);
      }
    EXPECT_EQ(differing, 0u) << "first difference at offset 0x" << std::hex << first;
  }
}

TEST(SimCapture, TheLookUpTableMapsEveryLevel) {
  SimStore store;
  sim::Board& board = store.machine().board(0);
  const std::vector<uint16_t> picture = patternPicture();
  connectInput(store, sim::InputKind::Picture, 0, &picture);
  auto table = [](uint32_t i) { return static_cast<uint16_t>((i * 7 + 300) % 1024); };
  for (uint32_t i = 0; i < kLutEntries; ++i) {
    board.write(kLutAddressRegister, 0x8000 | i, 2);
    board.write(kLutDataRegister, table(i), 2);
  }
  store.setReg(1, kTenBitPrecision);
  captureOnce(board, kMix);
  for (uint32_t y : {0u, 1u, 300u, 511u})
    for (uint32_t x : {0u, 1u, 200u, 639u}) {
      const uint8_t* at = store.frame() + y * 2048 + 2 * x;
      EXPECT_EQ(at[0] | at[1] << 8, table(patternLevel(x, y))) << x << "," << y;
    }
}

TEST(SimCapture, AveragingNFramesTakesNFramesAndKeepsAFlatLevel) {
  struct Case {
    const char* what;
    void (*configure)(sim::MachineConfig&);
    uint8_t reg2;
    uint32_t frames;
  };
  const Case cases[] = {
      {"averaging off", [](sim::MachineConfig&) {}, 0x08, 1},
      {"2 frames", [](sim::MachineConfig&) {}, 0x09, 2},
      {"16 frames", [](sim::MachineConfig&) {}, 0x0C, 16},
      {"64 frames", [](sim::MachineConfig&) {}, 0x0E, 64},
      {"128 frames, extended unit", [](sim::MachineConfig&) {}, 0x4D, 128},
      {"256 frames, extended unit", [](sim::MachineConfig&) {}, 0x4E, 256},
      {"no extended unit: code 0x46 averages 64", [](sim::MachineConfig& c) { c.board.extendedUnit = 0; },
       0x4E, 64},
      {"no averaging unit: one frame",
       [](sim::MachineConfig& c) { c.board.averagingUnit = c.board.extendedUnit = 0; }, 0x0C, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::MachineConfig config = SimStore::defaultConfig();
    c.configure(config);
    SimStore store(config);
    connectInput(store, sim::InputKind::Flat, 601);
    sim::Board& board = store.machine().board(0);
    store.setReg(1, kTenBitPrecision);
    store.setReg(2, c.reg2);
    EXPECT_EQ(captureOnce(board, kMix), 2 * c.frames);
    const uint8_t* pixel = store.frame() + 100 * 2048 + 2 * 320;
    EXPECT_EQ(pixel[0] | pixel[1] << 8, 601);
  }
}

// A program that leaves the board integrating between captures latches the code again for the
// next one: the window starts at that write, not when the code was first written.
TEST(SimCapture, LatchingTheIntegrateCodeAgainStartsTheWindowAfresh) {
  SimStore store;
  connectInput(store, sim::InputKind::Flat, 100);
  sim::Board& board = store.machine().board(0);
  store.setReg(1, kTenBitPrecision);
  store.setReg(2, 0x0F);
  waitFrames(board, 20);
  store.setReg(2, 0x0F);
  waitFrames(board, 3);
  store.setReg(2, 0x08);
  waitFrames(board, 1);
  store.setReg(2, 0x18);
  captureOnce(board, kMix);
  const uint8_t* pixel = store.frame() + 7 * 2048 + 2 * 9;
  EXPECT_EQ(pixel[0] | pixel[1] << 8, 300) << "three frames since the code was latched again";
}

// The integrating one shot as the control panel runs it: hold code 7 for some frames, close the
// window, then capture what the unit summed.
TEST(SimCapture, IntegrationSumsTheHeldFramesAndSaturates) {
  struct Case {
    uint32_t level, frames;
    uint16_t tenBit;
  };
  for (Case c :
       {Case{100, 4, 400}, Case{100, 10, 1000}, Case{100, 11, 1023}, Case{1023, 2, 1023}, Case{0, 50, 0}}) {
    SCOPED_TRACE(testing::Message() << c.level << " x " << c.frames);
    SimStore store;
    connectInput(store, sim::InputKind::Flat, c.level);
    sim::Board& board = store.machine().board(0);
    store.setReg(1, kTenBitPrecision);
    store.setReg(2, 0x0F);
    waitFrames(board, c.frames);
    store.setReg(2, 0x08);
    waitFrames(board, 1);
    store.setReg(2, 0x18);
    EXPECT_EQ(captureOnce(board, kMix), 2u) << "bringing the sum out takes one frame";
    const uint8_t* pixel = store.frame() + 7 * 2048 + 2 * 9;
    EXPECT_EQ(pixel[0] | pixel[1] << 8, c.tenBit);
  }

  // Per pixel, in 8-bit precision: the upper 8 bits of the saturated sum.
  SimStore store;
  const std::vector<uint16_t> picture = patternPicture();
  connectInput(store, sim::InputKind::Picture, 0, &picture);
  sim::Board& board = store.machine().board(0);
  store.setReg(2, 0x0F);
  waitFrames(board, 3);
  store.setReg(2, 0x08);
  store.setReg(2, 0x18);
  captureOnce(board, kMix);
  for (uint32_t x = 0; x < 640; x += 37)
    EXPECT_EQ(store.frame()[5 * 1024 + x], std::min(3 * patternLevel(x, 5), 1023) >> 2) << x;
}

// Standard deviation of the scene's flat card in an 8-bit capture.
double cardNoise(const uint8_t* frame) {
  double sum = 0, squares = 0, n = 0;
  for (uint32_t y = 0; y < sim::SceneFacts::cardLines; ++y)
    for (uint32_t x = 0; x < 640; ++x) {
      double v = frame[y * 1024 + x];
      sum += v;
      squares += v * v;
      ++n;
    }
  double mean = sum / n;
  return std::sqrt(squares / n - mean * mean);
}

TEST(SimCapture, AveragingSixteenFramesQuartersTheNoise) {
  SimStore store;  // the scene is a new board's input
  sim::Board& board = store.machine().board(0);
  captureOnce(board, kMix);
  double single = cardNoise(store.frame());
  store.setReg(2, 0x0C);
  captureOnce(board, kMix);
  double averaged = cardNoise(store.frame());
  EXPECT_GT(single, 4.0) << "the scene carries visible noise";
  EXPECT_NEAR(averaged / single, 0.25, 0.25 * 0.2) << single << " -> " << averaged;
  RecordProperty("noise", testing::PrintToString(single) + " -> " + testing::PrintToString(averaged));
}

TEST(SimCapture, TheSceneMovesFromFieldToFieldAndIsTheSameForEveryone) {
  auto sceneAt = [](uint32_t field) {
    std::vector<uint16_t> levels(sim::kFieldLines * sim::kInputWidth);
    sim::sceneSource()->field(field, levels.data());
    return levels;
  };
  EXPECT_EQ(sceneAt(40), sceneAt(40)) << "a field is a function of its number";
  // The bright disc's centre on the field lines around its middle: it moves between the even and
  // the odd field of one frame, which shows as combing in a frame.
  auto discCentre = [&](uint32_t field) {
    std::vector<uint16_t> levels = sceneAt(field);
    double sum = 0, count = 0;
    for (uint32_t line = 140; line < 180; ++line)
      for (uint32_t x = 0; x < 400; ++x)  // where the disc is at these fields; the ramp is darker there
        if (levels[line * sim::kInputWidth + x] > 930) sum += x, ++count;
    return sum / count;
  };
  double even = discCentre(40), odd = discCentre(41), next = discCentre(42);
  EXPECT_NEAR(odd - even, 4.0, 1.0);
  EXPECT_NEAR(next - odd, 4.0, 1.0);
}

TEST(SimCapture, ContinuousCaptureKeepsChangingUntilRegisterZeroStopsIt) {
  SimStore store;
  sim::Board& board = store.machine().board(0);
  std::vector<uint8_t> before(store.frame(), store.frame() + kPageSize);
  store.setReg(0, kMix | kCaptureStart | kContinuousCapture);
  for (int round = 0; round < 3; ++round) {
    waitFrames(board, 1);
    std::vector<uint8_t> now(store.frame(), store.frame() + kPageSize);
    EXPECT_NE(now, before) << "round " << round;
    EXPECT_TRUE(store.reg(0) & kCaptureStart);
    before = now;
  }
  store.setReg(0, kMix);  // bits 0 and 7 clear: the capture stops
  EXPECT_FALSE(store.reg(0) & kCaptureStart);
  waitFrames(board, 3);
  EXPECT_EQ(std::vector<uint8_t>(store.frame(), store.frame() + kPageSize), before);
  EXPECT_FALSE(board.nextResultField());
}

TEST(SimCapture, ContinuousAveragingWritesOnceEveryPeriod) {
  SimStore store;
  sim::Board& board = store.machine().board(0);
  store.setReg(2, 0x0A);  // 4 frames
  store.setReg(0, kMix | kCaptureStart | kContinuousCapture);
  uint32_t start = board.field();
  std::vector<uint8_t> last(store.frame(), store.frame() + kPageSize);
  std::vector<uint32_t> changes;
  while (board.field() - start < 40) {
    board.read(0, 1);
    if (std::memcmp(last.data(), store.frame(), kPageSize) != 0) {
      changes.push_back(board.field() - start);
      last.assign(store.frame(), store.frame() + kPageSize);
    }
  }
  EXPECT_EQ(changes, (std::vector<uint32_t>{8, 16, 24, 32, 40}));
  store.setReg(0, kMix);
}

// A unit that a fault took away does not work in a capture either, and a capture that never ends
// writes no result.
TEST(SimCapture, FaultsTakeTheirUnitsOutOfTheCapture) {
  SimStore store;
  connectInput(store, sim::InputKind::Flat, 600);
  sim::Board& board = store.machine().board(0);

  store.machine().setFault(sim::Fault::AveragingUnitLost, true);
  store.setReg(2, 0x0C);  // 16 frames, if there were a unit
  EXPECT_EQ(captureOnce(board, kMix), 2u);
  store.machine().setFault(sim::Fault::AveragingUnitLost, false);
  store.setReg(2, 0x08);

  store.machine().setFault(sim::Fault::WritePageLost, true);
  store.setReg(3, 11);  // page 1, exclusive, if the function were there
  std::memset(store.frame(), 0, kWindowSize);
  captureOnce(board, kMix);
  EXPECT_EQ(store.frame()[100 * 1024 + 320], 600 >> 2);       // the access page
  EXPECT_EQ(store.frame()[kPageSize + 100 * 1024 + 320], 0);  // not page 1
  store.machine().setFault(sim::Fault::WritePageLost, false);

  store.machine().setFault(sim::Fault::CaptureStuck, true);
  std::memset(store.frame(), 0, kWindowSize);
  board.write(0, kMix | kCaptureStart, 1);
  waitFrames(board, 4);
  EXPECT_TRUE(board.read(0, 1) & kCaptureStart);
  EXPECT_EQ(store.frame()[100 * 1024 + 320], 0);
}

// The capture engine combines a result's frames ahead of its field. What is written when the
// result falls due is what a board that combined nothing ahead writes, also when the table or the
// input changed in between.
TEST(SimCapture, AResultCombinedAheadIsTheOneDueAndIsTakenAgainWhenItsMakingChanges) {
  struct Case {
    const char* what;
    sim::InputKind input;
    void (*change)(SimStore&);
    int expectedLevel;  // at a pixel of a flat input; -1 for the scene
  };
  const Case cases[] = {
      {"the scene, nothing changes", sim::InputKind::Scene, [](SimStore&) {}, -1},
      {"the table changes", sim::InputKind::Flat,
       [](SimStore& store) {
         store.machine().board(0).write(kLutAddressRegister, kLutAddressWrite | 601, 2);
         store.machine().board(0).write(kLutDataRegister, 100, 2);
       },
       100},
      {"the input changes", sim::InputKind::Flat,
       [](SimStore& store) { connectInput(store, sim::InputKind::Flat, 300); }, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> pages[2];
    for (bool ahead : {false, true}) {
      SimStore store;
      connectInput(store, c.input, 601);
      sim::Board& board = store.machine().board(0);
      store.setReg(1, kTenBitPrecision);
      store.setReg(2, 0x0A);  // 4 frames averaged
      board.write(0, kCaptureStart | kContinuousCapture, 1);
      if (ahead) board.prepareNextResult();
      c.change(store);
      waitFrames(board, 4);
      ASSERT_EQ(board.capture().written, 1u);
      pages[ahead].assign(store.frame(), store.frame() + kPageSize * 2);
    }
    EXPECT_TRUE(pages[0] == pages[1]);
    if (c.expectedLevel >= 0)
      EXPECT_EQ(pages[1][100 * 2048 + 2 * 320] | pages[1][100 * 2048 + 2 * 320 + 1] << 8, c.expectedLevel);
  }
}

}  // namespace
}  // namespace tessel::test

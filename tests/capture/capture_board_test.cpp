// The capture module on the simulated board with the fast clock: what a frame holds in every
// memory format and precision, averaging, streaming through the write pages, and the errors.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "lib/core/frame_layout.h"
#include "tests/capture/capture_rig.h"

namespace tessel::test {
namespace {

using capture::Destination;
using capture::FrameInfo;

constexpr uint8_t kFormats[] = {TESSEL_FORMAT_MIX, TESSEL_FORMAT_SEPARATE_EVEN, TESSEL_FORMAT_SEPARATE_ODD,
                                TESSEL_FORMAT_SEPARATE_FRAME};

uint32_t linesOf(uint8_t format) {
  return format == TESSEL_FORMAT_SEPARATE_EVEN || format == TESSEL_FORMAT_SEPARATE_ODD ? 256 : 512;
}

// A flat input of level L gives L everywhere: its upper 8 bits at depth 8 from 8-bit precision,
// L itself at depth 16 from 10-bit precision; the other combinations convert between the two.
TEST(CaptureBoard, AFlatInputGivesItsLevelInEveryFormatPrecisionAndDepth) {
  CaptureRig rig;
  for (uint32_t level : {0u, 601u, 1023u}) {
    connectInput(rig.store, sim::InputKind::Flat, level);
    for (uint8_t format : kFormats) {
      for (bool tenBit : {false, true}) {
        for (uint32_t depth : {8u, 16u}) {
          SCOPED_TRACE(::testing::Message() << "level " << level << " format " << int{format} << " 10-bit "
                                            << tenBit << " depth " << depth);
          rig.setFormat(format, tenBit);
          // A stride wider than a line: the bytes between lines are left alone.
          FrameBuffer buffer(linesOf(format), depth, depth / 8 * 640 + 64);
          FrameInfo info;
          ASSERT_EQ(rig.board->capture(buffer.destination(), info), TESSEL_OK);
          EXPECT_EQ(info.width, 640u);
          EXPECT_EQ(info.height, linesOf(format));
          EXPECT_EQ(info.bits, tenBit ? 10u : 8u);
          EXPECT_EQ(info.memoryFormat, format);
          const uint32_t stored = tenBit ? level : level >> 2;  // what frame memory holds
          const uint32_t expected =
              depth == 16 ? (tenBit ? stored : stored << 2) : (tenBit ? stored >> 2 : stored);
          uint32_t wrong = 0;
          for (uint32_t y = 0; y < info.height; ++y)
            for (uint32_t x = 0; x < 640; ++x) wrong += buffer.pixel(x, y) != expected;
          EXPECT_EQ(wrong, 0u) << "pixels not " << expected;
          EXPECT_EQ(buffer.bytes[depth / 8 * 640], FrameBuffer::kFill)
              << "the gap after a line is not written";
          EXPECT_TRUE(buffer.guardIntact());
        }
      }
    }
  }
}

// The frame is frame memory in display order: in SeparateFrame the even lines come from field
// area 0 and the odd ones from area 1, in SeparateOdd the lines are area 1's. The generated
// scene makes every line different, so a line out of place shows.
TEST(CaptureBoard, TheFrameIsFrameMemoryInDisplayOrder) {
  CaptureRig rig;
  for (uint8_t format : kFormats) {
    for (bool tenBit : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "format " << int{format} << " 10-bit " << tenBit);
      rig.setFormat(format, tenBit);
      const uint32_t depth = tenBit ? 16 : 8;
      FrameBuffer buffer(linesOf(format), depth, depth / 8 * 640);
      FrameInfo info;
      ASSERT_EQ(rig.board->capture(buffer.destination(), info), TESSEL_OK);
      const uint8_t* page = rig.store.frame() + size_t{info.page} * board::kPageSize;
      const size_t pitch = tenBit ? 2048 : 1024;
      for (uint32_t y = 0; y < info.height; ++y) {
        // Where line y lies, written out from the layout's definition.
        uint32_t memoryLine = y;
        if (format == TESSEL_FORMAT_SEPARATE_ODD) memoryLine = 256 + y;
        if (format == TESSEL_FORMAT_SEPARATE_FRAME) memoryLine = y % 2 == 0 ? y / 2 : 256 + y / 2;
        ASSERT_EQ(
            std::memcmp(buffer.bytes.data() + y * buffer.stride, page + memoryLine * pitch, depth / 8 * 640),
            0)
            << "line " << y;
      }
    }
  }
}

// The scene's card (lines 0-95) is a flat level under noise: averaging 16 frames leaves about a
// quarter of the noise (the square root of 16).
TEST(CaptureBoard, AveragingSixteenFramesLeavesAQuarterOfTheNoise) {
  CaptureRig rig;
  rig.setFormat(TESSEL_FORMAT_MIX, true);
  auto noise = [&](uint8_t averagingCode) {
    rig.store.setReg(2, static_cast<uint8_t>(averagingCode | TESSEL_REG2_WRITE));
    FrameBuffer buffer(512, 16, 1280);
    FrameInfo info;
    EXPECT_EQ(rig.board->capture(buffer.destination(), info), TESSEL_OK);
    double sum = 0;
    uint32_t n = 0;
    for (uint32_t y = 0; y < sim::SceneFacts::cardLines; ++y)
      for (uint32_t x = 0; x < 640; ++x, ++n) {
        const double d = static_cast<double>(buffer.pixel(x, y)) - sim::SceneFacts::cardLevel;
        sum += d * d;
      }
    return std::sqrt(sum / n);
  };
  const double single = noise(TESSEL_AVERAGING_OFF);
  const double averaged = noise(TESSEL_AVERAGING_16);
  EXPECT_NEAR(single, sim::SceneFacts::noiseSigma, 3.0);
  EXPECT_NEAR(averaged / single, 0.25, 0.05) << single << " -> " << averaged;
  EXPECT_EQ(rig.store.reg(2) & TESSEL_REG2_CODE, TESSEL_AVERAGING_16) << "the board's setting stays";
}

// An integrating capture sums the panel's count of frames (2 without a settings file): a flat
// level comes out doubled, and the board stays in the integrating mode.
TEST(CaptureBoard, AnIntegratingCaptureSumsTheFramesAndKeepsTheMode) {
  CaptureRig rig;
  connectInput(rig.store, sim::InputKind::Flat, 200);
  rig.setFormat(TESSEL_FORMAT_MIX, true);
  rig.store.setReg(2, TESSEL_AVERAGING_INTEGRATE | TESSEL_REG2_WRITE);
  FrameBuffer buffer(512, 16, 1280);
  FrameInfo info;
  ASSERT_EQ(rig.board->capture(buffer.destination(), info), TESSEL_OK);
  EXPECT_GE(buffer.pixel(100, 100), 400u);
  EXPECT_EQ(rig.store.reg(2) & TESSEL_REG2_CODE, TESSEL_AVERAGING_INTEGRATE);
}

// The board stays integrating between captures, yet each capture sums the settings file's count,
// however long the mode was held before it.
TEST(CaptureBoard, EachIntegratingCaptureSumsTheCountOnly) {
  CaptureRig rig;
  connectInput(rig.store, sim::InputKind::Flat, 100);
  rig.setFormat(TESSEL_FORMAT_MIX, true);
  std::ofstream(rig.store.dir() + "/tessel.dfn") << "PORT_D0=00070000\nINTG_NO=00000003\nGAMMA=2.20\n";
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(rig.store.dir());
  rig.store.setReg(2, TESSEL_AVERAGING_INTEGRATE | TESSEL_REG2_WRITE);
  for (int capture = 0; capture < 2; ++capture) {
    // The mode held for many frames before the capture.
    sim::Board& board = rig.store.machine().board(0);
    const uint32_t start = board.field();
    while (board.field() - start < 40) board.read(0, 1);  // the fast clock moves with reads
    FrameBuffer buffer(512, 16, 1280);
    FrameInfo info;
    ASSERT_EQ(rig.board->capture(buffer.destination(), info), TESSEL_OK);
    EXPECT_EQ(buffer.pixel(100, 100), 300u) << "capture " << capture;
  }
  std::filesystem::current_path(cwd);
}

// A stream alternates the write pages and leaves register 3 as it found it; its frames carry
// consecutive sequence numbers. Without the write-page function, or in 10-bit precision, the
// frames go to the access page.
TEST(CaptureBoard, AStreamAlternatesTheWritePagesWhereItCan) {
  struct Case {
    bool writePage;
    bool tenBit;
    bool paged;
  };
  for (Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
    SCOPED_TRACE(::testing::Message() << "write page " << c.writePage << " 10-bit " << c.tenBit);
    sim::MachineConfig config = SimStore::defaultConfig();
    config.board.writePage = c.writePage;
    CaptureRig rig(config);
    rig.setFormat(TESSEL_FORMAT_MIX, c.tenBit);
    rig.store.setReg(1, static_cast<uint8_t>(rig.store.reg(1) | 2));  // access page 2
    const uint8_t register3 = rig.store.reg(3);
    ASSERT_EQ(rig.board->streamStart(), TESSEL_OK);
    std::vector<uint32_t> pages;
    for (uint64_t i = 0; i < 6; ++i) {
      FrameBuffer buffer(512, 16, 1280);
      FrameInfo info;
      ASSERT_EQ(rig.board->streamNext(buffer.destination(), info), TESSEL_OK);
      EXPECT_EQ(info.sequence, i);
      EXPECT_EQ(info.missed, 0u);
      pages.push_back(info.page);
      // The frame is the page it names, as the board left it.
      const uint8_t* page = rig.store.frame() + size_t{info.page} * board::kPageSize;
      EXPECT_EQ(buffer.pixel(320, 300), c.tenBit
                                            ? uint32_t{page[300 * 2048 + 640]} | page[300 * 2048 + 641] << 8
                                            : uint32_t{page[300 * 1024 + 320]} << 2);
    }
    EXPECT_EQ(rig.board->capture(FrameBuffer(512, 8, 640).destination(), *std::make_unique<FrameInfo>()),
              TESSEL_E_STREAMING);
    ASSERT_EQ(rig.board->streamStop(), TESSEL_OK);
    if (c.paged) {
      EXPECT_EQ(pages, (std::vector<uint32_t>{0, 1, 0, 1, 0, 1}));
    } else {
      EXPECT_EQ(pages, (std::vector<uint32_t>(6, 2)));
    }
    EXPECT_EQ(rig.store.reg(3), register3) << "register 3 as before";
    EXPECT_EQ(rig.store.reg(0) & TESSEL_REG0_CAPTURE_START, 0) << "no capture left running";
  }
}

TEST(CaptureBoard, StreamCallsOutOfTurnAreRefused) {
  CaptureRig rig;
  FrameBuffer buffer(512, 8, 640);
  FrameInfo info;
  EXPECT_EQ(rig.board->streamNext(buffer.destination(), info), TESSEL_E_STREAMING);
  EXPECT_EQ(rig.board->streamStop(), TESSEL_E_STREAMING);
  ASSERT_EQ(rig.board->streamStart(), TESSEL_OK);
  EXPECT_EQ(rig.board->streamStart(), TESSEL_E_STREAMING);
  EXPECT_EQ(rig.board->streamStop(), TESSEL_OK);
}

// A destination that cannot take the frame is refused before the board is touched, and nothing
// is written.
TEST(CaptureBoard, ADestinationThatCannotTakeTheFrameIsRefused) {
  CaptureRig rig;
  rig.setFormat(TESSEL_FORMAT_MIX, false);
  const uint32_t writtenBefore = rig.store.machine().board(0).capture().written;
  FrameBuffer buffer(512, 16, 1280);
  struct Case {
    void* data;
    size_t stride;
    size_t size;
    uint32_t depth;
    int status;
  };
  const Case cases[] = {
      {nullptr, 1280, buffer.size, 16, TESSEL_E_INVALID},
      {buffer.bytes.data(), 1280, buffer.size, 12, TESSEL_E_INVALID},
      {buffer.bytes.data(), 1279, buffer.size, 16, TESSEL_E_INVALID},
      {buffer.bytes.data(), 1280, buffer.size - 1, 16, TESSEL_E_BUFFER},
      {buffer.bytes.data(), 2000, buffer.size, 16, TESSEL_E_BUFFER},
  };
  for (const Case& c : cases) {
    FrameInfo info;
    EXPECT_EQ(rig.board->capture(Destination{c.data, c.stride, c.size, c.depth}, info), c.status)
        << "stride " << c.stride << " size " << c.size << " depth " << c.depth;
  }
  EXPECT_TRUE(std::all_of(buffer.bytes.begin(), buffer.bytes.end(),
                          [](uint8_t b) { return b == FrameBuffer::kFill; }));
  EXPECT_EQ(rig.store.machine().board(0).capture().written, writtenBefore) << "no capture was started";
}

// A 10-bit frame on access page 3 would run past the window.
TEST(CaptureBoard, AFrameBeyondFrameMemoryIsRefused) {
  CaptureRig rig;
  rig.store.setReg(1, TESSEL_REG1_TEN_BIT | TESSEL_REG1_LATCH | 3);
  FrameBuffer buffer(512, 16, 1280);
  FrameInfo info;
  EXPECT_EQ(rig.board->capture(buffer.destination(), info), TESSEL_E_OUTSIDE_MEMORY);
  EXPECT_EQ(rig.board->streamStart(), TESSEL_E_OUTSIDE_MEMORY);
}

// A board that left the bus, a capture that never ends and a field toggle that stopped (with the
// capture that waits for it) each end the wait with their own status, on both platform paths, for
// a capture and a stream alike.
TEST(CaptureBoard, BoardFaultsEndTheWaitWithTheirStatus) {
  struct Case {
    std::vector<sim::Fault> faults;
    int status;
  };
  const Case cases[] = {
      {{sim::Fault::BoardRemoved}, TESSEL_E_REMOVED},
      {{sim::Fault::CaptureStuck}, TESSEL_E_CAPTURE_STUCK},
      {{sim::Fault::CaptureStuck, sim::Fault::FieldStopped}, TESSEL_E_NO_VIDEO},
  };
  for (bool nt : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "path " << (nt ? "NT" : "direct") << " status " << c.status);
      CaptureRig rig(SimStore::defaultConfig(), nt);
      FrameBuffer buffer(512, 8, 640);
      FrameInfo info;
      ASSERT_EQ(rig.board->streamStart(), TESSEL_OK);
      ASSERT_EQ(rig.board->streamNext(buffer.destination(), info), TESSEL_OK);
      for (sim::Fault fault : c.faults) rig.store.machine().setFault(fault, true);
      EXPECT_EQ(rig.board->streamNext(buffer.destination(), info), c.status);
      EXPECT_EQ(rig.board->streamStop(), c.status) << "the capture under way cannot end";
      EXPECT_EQ(rig.board->capture(buffer.destination(), info), c.status);
      for (sim::Fault fault : c.faults) rig.store.machine().setFault(fault, false);
    }
  }
}

}  // namespace
}  // namespace tessel::test

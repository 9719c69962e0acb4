// The capture API through libtessel.so, as a program calls it: binding, the real clock's video
// rate (the one long test: 300 frames, 10 s), a slow reader's missed frames, faults within a
// bound, and programs that also use the library's other exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "lib/tessel.h"
#include "sim/faults.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {
namespace {

constexpr double kFrameMs = 2000.0 / 59.94;

// A private store; with the real clock its fields run at video time and its capture engine, the
// library's tesselsim, writes each result when it is due.
struct ExportsRig {
  explicit ExportsRig(sim::ClockMode clock) : store(configFor(clock)) {
    setenv("TESSEL_SIM_CLOCK", clock == sim::ClockMode::Real ? "real" : "fast", 1);
  }
  static sim::MachineConfig configFor(sim::ClockMode clock) {
    sim::MachineConfig config = SimStore::defaultConfig();
    config.clock = clock;
    return config;
  }
  SimStore store;
};

struct Frame {
  tessel_frame_info info{};
  int64_t calledNs = 0;
};

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TEST(CaptureExports, OpeningReportsWhyItFailed) {
  ExportsRig rig(sim::ClockMode::Fast);
  int error = 1;
  EXPECT_EQ(tessel_open(1, &error), nullptr);
  EXPECT_EQ(error, TESSEL_E_NO_BOARD);
  rig.store.machine().setFault(sim::Fault::BoardRemoved, true);
  EXPECT_EQ(tessel_open(0, &error), nullptr);
  EXPECT_EQ(error, TESSEL_E_NO_DRIVER);
  EXPECT_EQ(tessel_open(0, nullptr), nullptr) << "the error pointer may be null";

  std::vector<uint8_t> frame(640 * 512);
  EXPECT_EQ(tessel_capture(nullptr, frame.data(), 640, frame.size(), 8, nullptr), TESSEL_E_INVALID);
  EXPECT_EQ(tessel_stream_start(nullptr), TESSEL_E_INVALID);
  tessel_close(nullptr);
  for (int status = 0; status >= -11; --status) EXPECT_NE(tessel_strerror(status), nullptr);
  EXPECT_STRNE(tessel_strerror(TESSEL_E_REMOVED), tessel_strerror(TESSEL_E_CAPTURE_STUCK));
}

// A program that bound board 0 with frmOpen keeps its binding: the capture API binds on its own,
// and closing it leaves the program's driver, window and last error alone.
TEST(CaptureExports, AProgramMayMixTheCaptureApiWithTheOtherExports) {
  ExportsRig rig(sim::ClockMode::Fast);
  uintptr_t window = 0;
  uint16_t io = 0;
  ASSERT_NE(frmOpen(TESSEL_DEVICE_ID, 0, &window, &io), 0);
  outb(0, TESSEL_DISPLAY_MEMORY);
  outb(1, 1);  // the program works on page 1; the capture goes to the access page
  int error = 0;
  tessel_board* board = tessel_open(0, &error);
  ASSERT_NE(board, nullptr) << tessel_strerror(error);
  std::vector<uint8_t> frame(640 * 512);
  tessel_frame_info info{};
  ASSERT_EQ(tessel_capture(board, frame.data(), 640, frame.size(), 8, &info), TESSEL_OK);
  EXPECT_EQ(info.page, 1u);
  vmwr_b(12345, 0x5A);
  tessel_close(board);
  EXPECT_EQ(vmrd_b(12345), 0x5A) << "the program's window is still mapped";
  EXPECT_EQ(_vinp(io + 1) & TESSEL_REG1_ACCESS_PAGE, 1) << "its registers still answer";
  EXPECT_EQ(cgeterr(), 0);
  EXPECT_NE(frmClose(window), 0) << "its driver is still open";
}

// At the real clock a stream delivers every frame: consecutive sequence numbers, none missed,
// and capture ends one frame (2 fields at 59.94 fields a second) apart.
TEST(CaptureExports, RealClockStreamsThreeHundredFramesWithoutAGap) {
#if defined(__SANITIZE_ADDRESS__)
  // The simulated board computes each frame in the process that reaches its end; instrumented,
  // that takes longer than a field, and the board, not the library, falls behind the video.
  GTEST_SKIP() << "the video rate is a property of the uninstrumented build";
#endif
  ExportsRig rig(sim::ClockMode::Real);
  int error = 0;
  tessel_board* board = tessel_open(0, &error);
  ASSERT_NE(board, nullptr) << tessel_strerror(error);
  std::vector<uint8_t> pixels(640 * 512);
  std::vector<tessel_frame_info> frames(300);
  ASSERT_EQ(tessel_stream_start(board), TESSEL_OK);
  for (tessel_frame_info& info : frames)
    ASSERT_EQ(tessel_stream_next(board, pixels.data(), 640, pixels.size(), 8, &info), TESSEL_OK);
  EXPECT_EQ(tessel_stream_stop(board), TESSEL_OK);
  tessel_close(board);

  std::vector<double> gaps;
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].sequence, i);
    EXPECT_EQ(frames[i].missed, 0u) << "frame " << i;
    if (i > 0) gaps.push_back(static_cast<double>(frames[i].timestamp_ns - frames[i - 1].timestamp_ns) / 1e6);
  }
  const double mean = static_cast<double>(frames.back().timestamp_ns - frames.front().timestamp_ns) / 1e6 /
                      (frames.size() - 1);
  EXPECT_NEAR(mean, kFrameMs, 0.2);
  std::sort(gaps.begin(), gaps.end());
  EXPECT_NEAR(gaps[gaps.size() / 2], kFrameMs, 1.0) << "median gap";
  EXPECT_GT(gaps.front(), 0.0);
}

// A program that sleeps 100 ms between frames (three frames' time) sees the frames it missed:
// the sequence jumps by missed + 1, and it spans the video frames of the time that passed.
TEST(CaptureExports, RealClockASlowReaderSeesTheMissedFramesCounted) {
  ExportsRig rig(sim::ClockMode::Real);
  int error = 0;
  tessel_board* board = tessel_open(0, &error);
  ASSERT_NE(board, nullptr) << tessel_strerror(error);
  std::vector<uint8_t> pixels(640 * 512);
  std::vector<tessel_frame_info> frames(10);
  ASSERT_EQ(tessel_stream_start(board), TESSEL_OK);
  for (tessel_frame_info& info : frames) {
    ASSERT_EQ(tessel_stream_next(board, pixels.data(), 640, pixels.size(), 8, &info), TESSEL_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(tessel_stream_stop(board), TESSEL_OK);
  tessel_close(board);

  uint64_t missed = 0;
  for (size_t i = 1; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].sequence, frames[i - 1].sequence + frames[i].missed + 1) << "frame " << i;
    missed += frames[i].missed;
  }
  // The frame after the first was taken while the program slept, in the other write page. From
  // then on 100 ms between reads is three frames' time: every read finds some missed.
  // The frames missed are those of the time between the two ends (however slow the machine).
  EXPECT_EQ(frames[1].missed, 0u);
  for (size_t i = 2; i < frames.size(); ++i) {
    EXPECT_GE(frames[i].missed, 1u) << "frame " << i;
    const double between =
        static_cast<double>(frames[i].timestamp_ns - frames[i - 1].timestamp_ns) / 1e6 / kFrameMs;
    EXPECT_NEAR(frames[i].missed + 1.0, between, 0.6) << "frame " << i;
  }
  const double spanFrames =
      static_cast<double>(frames.back().timestamp_ns - frames.front().timestamp_ns) / 1e6 / kFrameMs;
  EXPECT_NEAR(static_cast<double>(frames.back().sequence - frames.front().sequence), spanFrames, 1.0);
}

// A board that left the bus and a capture that never ends give their errors within a bound of
// video time, for a single capture and a stream, at both clocks; nothing waits for long.
TEST(CaptureExports, FaultsGiveTheirErrorsWithinABound) {
  struct Case {
    sim::Fault fault;
    int status;
  };
  for (sim::ClockMode clock : {sim::ClockMode::Fast, sim::ClockMode::Real}) {
    for (Case c : {Case{sim::Fault::BoardRemoved, TESSEL_E_REMOVED},
                   Case{sim::Fault::CaptureStuck, TESSEL_E_CAPTURE_STUCK}}) {
      SCOPED_TRACE(::testing::Message() << "real clock " << (clock == sim::ClockMode::Real) << " fault "
                                        << static_cast<int>(c.fault));
      ExportsRig rig(clock);
      int error = 0;
      tessel_board* board = tessel_open(0, &error);
      ASSERT_NE(board, nullptr) << tessel_strerror(error);
      std::vector<uint8_t> pixels(640 * 512);
      tessel_frame_info info{};
      ASSERT_EQ(tessel_stream_start(board), TESSEL_OK);
      ASSERT_EQ(tessel_stream_next(board, pixels.data(), 640, pixels.size(), 8, &info), TESSEL_OK);
      rig.store.machine().setFault(c.fault, true);
      const int64_t before = nowNs();
      EXPECT_EQ(tessel_stream_next(board, pixels.data(), 640, pixels.size(), 8, &info), c.status);
      EXPECT_EQ(tessel_stream_stop(board), c.status);
      EXPECT_EQ(tessel_capture(board, pixels.data(), 640, pixels.size(), 8, &info), c.status);
      // Three waits, each bounded by the frames a capture needs and some to spare (well under a
      // second); the bound checked here is generous for a busy machine.
      EXPECT_LT(nowNs() - before, int64_t{20} * 1000000000) << "the waits are bounded";
      tessel_close(board);
      rig.store.machine().setFault(c.fault, false);
    }
  }
}

}  // namespace
}  // namespace tessel::test

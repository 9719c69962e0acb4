// The real clock: fields come at the video rate however fast a program polls, as on a board, and
// the kit's bounded waits still hold. The one test of the suite that waits on video time: a
// 256-frame average, about 8.5 s.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "board/board_facts.h"
#include "lib/panel/board_control.h"
#include "lib/panel/register_port.h"
#include "sim/capture_engine.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {
namespace {

using namespace tessel::board;
using Clock = std::chrono::steady_clock;

// The board's registers as the control panel reaches them, with every change of the field toggle
// that a read of register 0 shows counted once counting has begun.
class WatchedPort final : public panel::RegisterPort {
 public:
  explicit WatchedPort(sim::Board& board) : board_(board) {}
  uint8_t read8(uint16_t offset) override {
    const auto value = static_cast<uint8_t>(board_.read(offset, 1));
    if (offset == 0) note(value);
    return value;
  }
  uint16_t read16(uint16_t offset) override {
    const auto value = static_cast<uint16_t>(board_.read(offset, 2));
    if (offset == 0) note(static_cast<uint8_t>(value));
    return value;
  }
  void write8(uint16_t offset, uint8_t value) override { board_.write(offset, value, 1); }
  void write16(uint16_t offset, uint16_t value) override { board_.write(offset, value, 2); }

  void startCounting() {
    counting_ = true;
    toggles_ = 0;
  }
  uint32_t toggles() const { return toggles_; }

 private:
  void note(uint8_t register0) {
    const uint8_t toggle = register0 & kFieldToggle;
    if (counting_ && toggle != last_) ++toggles_;
    last_ = toggle;
  }
  sim::Board& board_;
  bool counting_ = false;
  uint8_t last_ = 0;
  uint32_t toggles_ = 0;
};

// The panel's one-shot capture averaging 256 frames, on the real clock: it polls register 0 as
// tightly as it can until the capture ends. The capture takes the time of 256 frames, 512 fields
// at 59.94 a second; the poll sees those fields and no more. (Before, fields also advanced with
// the reads: the capture ended after some 2.5 s and a poll saw three times the video rate.)
TEST(RealClock, A256FrameAverageTakes256FramesHoweverFastTheProgramPolls) {
  sim::MachineConfig config = SimStore::defaultConfig();
  config.clock = sim::ClockMode::Real;
  SimStore store(config);
  setenv("TESSEL_SIM_CLOCK", "real", 1);
  std::string error;
  auto machine = sim::Machine::open(store.dir(), error);
  ASSERT_TRUE(machine) << error;
  WatchedPort port(machine->board(0));
  BoardControlState state;
  state.averagingIndex = 8;  // 256 frames

  Clock::time_point started;
  const bool ended = panel::singleCapture(state, port, [&] {
    started = Clock::now();
    port.startCounting();
  });
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_TRUE(ended) << "the panel's bound of reads per field holds on the real clock";
  EXPECT_EQ(machine->board(0).capture().frames, 256u);

  const double fields = 2 * 256;
  const double expected = fields / kFieldsPerSecond;  // 8.54 s
  EXPECT_GE(seconds, 0.9 * expected);
  EXPECT_LE(seconds, 1.1 * expected);
  // A field lasts 1/59.94 s: a poll that a busy machine holds up misses some, but never sees more.
  EXPECT_GT(port.toggles(), 0u);
  EXPECT_LE(port.toggles(), 1.1 * fields);
  EXPECT_LE(port.toggles() / seconds, 1.1 * kFieldsPerSecond) << "fields a second of a tight poll";

  // The one-shot capture has ended, and so does the engine that wrote its result.
  pid_t engine = sim::captureEnginePid(store.dir());
  for (int i = 0; i < 2000 && sim::captureEnginePid(store.dir()) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (engine > 0 && sim::captureEnginePid(store.dir()) != 0) kill(engine, SIGKILL);
  EXPECT_EQ(sim::captureEnginePid(store.dir()), 0);
  setenv("TESSEL_SIM_CLOCK", "fast", 1);
}

}  // namespace
}  // namespace tessel::test

// The capture API's costs on the simulated board. Copying a whole frame out beside what a program
// would do with the frame memory itself: 512 memcpy calls of its lines, sizes known at run time
// only. Streaming 8-bit frames at the video rate (real clock, the capture engine a process of its
// own): the processor time this thread spends on each frame, copy included, beside the frame's
// 33.4 ms; the goal is 5 % of one core.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/compare.h"
#include "lib/capture/capture_board.h"
#include "lib/capture/status_text.h"
#include "lib/tessel.h"
#include "platform/driver.h"
#include "platform/file.h"
#include "platform/ports.h"
#include "tests/support/sim_fixture.h"

namespace tessel::bench {
namespace {

// Sizes the compiler must not know, as in a program that takes them from its input.
volatile size_t lineBytesAtRunTime = 640;
volatile size_t pitchAtRunTime = 1024;

int64_t threadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void copyRows(uint8_t* window) {
  std::vector<uint8_t> out(2 * 640 * 512);
  for (bool tenBit : {false, true}) {
    capture::FrameSource source{window, MemoryFormat::Mix, tenBit};
    const uint32_t depth = tenBit ? 16 : 8;
    const size_t stride = depth / 8 * 640;
    compare(
        {tenBit ? "frame copy-out 10-bit to 16-bit, 512 lines" : "frame copy-out 8-bit, 512 lines",
         tenBit ? "512 x memcpy of 1280 B" : "512 x memcpy of 640 B", 1.05},
        [&] { capture::copyFrameOut(source, out.data(), stride, depth); },
        [&] {
          const size_t n = lineBytesAtRunTime * (tenBit ? 2 : 1), pitch = pitchAtRunTime * (tenBit ? 2 : 1);
          for (size_t y = 0; y < 512; ++y) std::memcpy(out.data() + y * n, window + y * pitch, n);
        });
  }
}

// The system's driver, with the processor time spent inside its requests counted. On the
// simulated board the request that reaches a frame's end (the write that moves the write page)
// also computes the frame, work that a real board does itself.
class TimedDrivers final : public platform::DriverOpener {
 public:
  std::unique_ptr<platform::DriverHandle> open(std::string_view name, std::string* reason) override {
    auto device = platform::systemDrivers().open(name, reason);
    if (!device) return nullptr;
    return std::make_unique<TimedDevice>(std::move(device), insideNs);
  }
  int64_t insideNs = 0;

 private:
  class TimedDevice final : public platform::DriverHandle {
   public:
    TimedDevice(std::unique_ptr<platform::DriverHandle> device, int64_t& inside)
        : device_(std::move(device)), inside_(inside) {}
    bool ioControl(uint32_t code, platform::DriverRequest& block, uint32_t inBytes) override {
      const int64_t before = threadCpuNs();
      const bool done = device_->ioControl(code, block, inBytes);
      inside_ += threadCpuNs() - before;
      return done;
    }

   private:
    std::unique_ptr<platform::DriverHandle> device_;
    int64_t& inside_;
  };
};

void streamRows(uint32_t frames) {
  sim::MachineConfig config = test::SimStore::defaultConfig();
  config.clock = sim::ClockMode::Real;
  test::SimStore store(config);
  // The store's own handle was opened on the fast clock the fixture sets; the board is reached
  // as a program reaches it, through the system's driver, which opens the store now.
  setenv("TESSEL_SIM_CLOCK", "real", 1);
  TimedDrivers drivers;
  int error = 0;
  auto board = capture::CaptureBoard::open(
      Environment{&drivers, &platform::systemPorts(), &platform::systemFiles()}, true, 0, error);
  if (!board) {
    std::fprintf(stderr, "capture_bench: %s\n", capture::statusText(error));
    std::exit(1);
  }
  std::vector<uint8_t> pixels(640 * 512);
  capture::FrameInfo info;
  capture::Destination to{pixels.data(), 640, pixels.size(), 8};
  // The first frame settles the engine; then every frame of the run is timed.
  if (board->streamStart() != TESSEL_OK || board->streamNext(to, info) != TESSEL_OK) std::exit(1);
  const int64_t cpuBefore = threadCpuNs(), insideBefore = drivers.insideNs;
  uint32_t missed = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    if (int status = board->streamNext(to, info); status != TESSEL_OK) {
      std::fprintf(stderr, "capture_bench: %s\n", capture::statusText(status));
      std::exit(1);
    }
    missed += info.missed;
  }
  const int64_t cpu = threadCpuNs() - cpuBefore, inside = drivers.insideNs - insideBefore;
  board->streamStop();
  if (missed != 0) std::fprintf(stderr, "capture_bench: %u frames missed while streaming\n", missed);
  const double frameNs = 2e9 / 59.94;
  auto row = [&](const char* operation, double goal, int64_t ns) {
    Outcome outcome;
    outcome.oursNs = static_cast<double>(ns) / frames;
    outcome.referenceNs = frameNs;
    outcome.ratio = outcome.oursNs / frameNs;
    printRow({operation, "one frame of video (33.4 ms)", goal}, outcome);
  };
  // The library's own share: the waits, the copy, the calls it makes; not the time inside the
  // driver's requests, where the simulated board computes its frames. Beside it, for scale, all
  // of it.
  row("stream 8-bit at video rate: library CPU a frame", 0.05, cpu - inside);
  row("stream 8-bit, with the simulated board's work", 0, cpu);
}

}  // namespace
}  // namespace tessel::bench

int main(int argc, char** argv) {
  tessel::bench::checkPinned("capture_bench");
  {
    tessel::test::SimStore store;
    tessel::bench::copyRows(store.frame());
  }
  tessel::bench::streamRows(argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 150);
  return 0;
}

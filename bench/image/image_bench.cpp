// The image transfers of a full frame against one plain write or read of the same bytes (open,
// one call, close), on the simulated board. Each benchmark also times the plain call as many times
// and reports the ratios as counters (1.0: as fast as the plain call): "x_plain" with a private
// buffer, "x_plain_frame" with frame memory as the buffer.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "lib/core/frame_layout.h"
#include "lib/image/bmp_transfer.h"
#include "lib/image/raw_image.h"
#include "board/board_facts.h"
#include "tests/support/sim_fixture.h"

namespace {

using namespace tessel;
using Clock = std::chrono::steady_clock;

struct Board {
  test::SimStore store;
  test::SimLibrary library{store, true};
  Board() {
    library.bind();
    for (uint32_t i = 0; i < board::kWindowSize; ++i)
      store.frame()[i] = static_cast<uint8_t>(i * 7 + (i >> 10));
  }
  LibraryState& state() { return library.state(); }
  std::string path(const char* name) const { return store.dir() + "/" + name; }
};

void plainWrite(const std::string& path, const uint8_t* bytes, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  benchmark::DoNotOptimize(::write(fd, bytes, size));
  ::close(fd);
}

void plainRead(const std::string& path, uint8_t* bytes, size_t size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  benchmark::DoNotOptimize(::read(fd, bytes, size));
  ::close(fd);
}

// Runs the operation under the benchmark's clock, then each plain call as many times: one with a
// private buffer, one with frame memory itself as the buffer (the same destination or source as
// the operation, whose pages cost more to fill than a buffer that stays in the cache).
void compare(benchmark::State& state, const std::function<int32_t()>& operation,
             const std::function<void(uint8_t*)>& plain, std::vector<uint8_t>& buffer, uint8_t* frame) {
  Clock::duration spent{};
  for (auto _ : state) {
    const auto start = Clock::now();
    if (operation() != 1) state.SkipWithError("the operation failed");
    spent += Clock::now() - start;
  }
  auto timePlain = [&](uint8_t* bytes) {
    Clock::duration plainSpent{};
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
      const auto start = Clock::now();
      plain(bytes);
      plainSpent += Clock::now() - start;
    }
    return std::chrono::duration<double>(spent) / std::chrono::duration<double>(plainSpent);
  };
  state.counters["x_plain"] = timePlain(buffer.data());
  state.counters["x_plain_frame"] = timePlain(frame);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}

// Argument: register 1 (0: 8-bit, 0x10: 10-bit precision), in the interlaced format.
void BM_grabstore(benchmark::State& state) {
  Board b;
  b.store.setReg(1, static_cast<uint8_t>(state.range(0)));
  const std::string path = b.path("frame.raw"), plainPath = b.path("plain.raw");
  std::vector<uint8_t> bytes(state.range(0) ? 655360 : 327680, 0x5A);
  compare(
      state, [&] { return storeRawImage(b.state(), path.c_str()); },
      [&](uint8_t* from) { plainWrite(plainPath, from, bytes.size()); }, bytes, b.store.frame());
}
BENCHMARK(BM_grabstore)->Arg(0)->Arg(0x10);

void BM_grabrestore(benchmark::State& state) {
  Board b;
  b.store.setReg(1, static_cast<uint8_t>(state.range(0)));
  const std::string path = b.path("frame.raw");
  storeRawImage(b.state(), path.c_str());
  std::vector<uint8_t> bytes(state.range(0) ? 655360 : 327680);
  compare(
      state, [&] { return restoreRawImage(b.state(), path.c_str()); },
      [&](uint8_t* to) { plainRead(path, to, bytes.size()); }, bytes, b.store.frame());
}
BENCHMARK(BM_grabrestore)->Arg(0)->Arg(0x10);

void BM_csavedibm(benchmark::State& state) {
  Board b;
  const std::string path = b.path("frame.bmp"), plainPath = b.path("plain.bmp");
  std::vector<uint8_t> bytes(1078 + 327680, 0x5A);
  compare(
      state, [&] { return saveBmp(b.state(), path.c_str(), 0, 0, 640, 512); },
      [&](uint8_t* from) { plainWrite(plainPath, from, bytes.size()); }, bytes, b.store.frame());
}
BENCHMARK(BM_csavedibm);

// Argument: bits per pixel of the file loaded (8 as saved, or 24 made from it).
void BM_cloaddibm(benchmark::State& state) {
  Board b;
  const std::string path = b.path("frame.bmp");
  saveBmp(b.state(), path.c_str(), 0, 0, 640, 512);
  if (state.range(0) == 24) {
    // The same picture as a 24-bit file: no palette, 1920-byte rows.
    std::vector<uint8_t> file(54 + 1920 * 512);
    const uint8_t header[54] = {'B', 'M', 0, 0,    0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40,
                                0,   0,   0, 0x80, 2, 0, 0, 0, 2, 0, 0,  1, 0, 24};
    std::copy(header, header + 54, file.begin());
    for (size_t i = 54; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i);
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    benchmark::DoNotOptimize(::write(fd, file.data(), file.size()));
    ::close(fd);
  }
  std::vector<uint8_t> bytes(state.range(0) == 24 ? 54 + 1920 * 512 : 1078 + 327680);
  compare(
      state, [&] { return loadBmp(b.state(), path.c_str(), 0, 0, 640, 512); },
      [&](uint8_t* to) { plainRead(path, to, bytes.size()); }, bytes, b.store.frame());
}
BENCHMARK(BM_cloaddibm)->Arg(8)->Arg(24);

}  // namespace

BENCHMARK_MAIN();

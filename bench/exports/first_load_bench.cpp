// The first load of a picture in a fresh process, as a console tool or a program that shows one
// picture does it: each measurement is a new process that binds the board, has frame memory mapped
// (every page of the access page written once, so that the loader's own cost shows rather than the
// simulated board's page faults) and times one load. The
// reference, in a process of its own made the same way, reads the same file into frame memory with
// open, one read and close. The two kinds of process take turns; the times are medians.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/compare.h"
#include "bench/support/export_board.h"
#include "lib/tessel.h"

namespace tessel::bench {
namespace {

constexpr size_t kRawBytes = 640 * 512;
constexpr size_t kBmpBytes = 1078 + kRawBytes;
constexpr size_t kAccessPageBytes = 0x80000;  // where both loads write
constexpr int kRounds = 41;

enum class Load { Raw, RawReference, Bmp, BmpReference };

// One load in this fresh process; prints its nanoseconds.
int child(Load load, const char* path) {
  uint8_t* frame = bindBenchBoard("first_load_bench");
  for (size_t i = 0; i < kAccessPageBytes; i += 4096) frame[i] = 0;
  const auto start = std::chrono::steady_clock::now();
  bool ok = true;
  switch (load) {
    case Load::Raw:
      ok = grabrestore(path) != 0;
      break;
    case Load::Bmp:
      ok = cloaddibm(path, 0, 0, 640, 512) != 0;
      break;
    case Load::RawReference:
    case Load::BmpReference: {
      const size_t size = load == Load::RawReference ? kRawBytes : kBmpBytes;
      const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
      ok = fd >= 0 && ::read(fd, frame, size) == static_cast<ssize_t>(size);
      if (fd >= 0) ::close(fd);
      break;
    }
  }
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  if (!ok) return 1;
  std::printf("%.0f\n", ns);
  return 0;
}

double runChild(const char* self, Load load, const std::string& path) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) std::abort();
  const std::string kind = std::to_string(static_cast<int>(load));
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeEnds[1], 1);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execl(self, self, "--child", kind.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  char text[64] = {};
  const ssize_t got = read(pipeEnds[0], text, sizeof text - 1);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "first_load_bench: a measuring process failed\n");
    std::exit(1);
  }
  return std::atof(text);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void compareFirstLoads(const char* self, const Comparison& row, Load ours, Load reference,
                       const std::string& path) {
  std::vector<double> oursNs, referenceNs, ratios;
  for (int round = 0; round < kRounds; ++round) {
    const bool oursFirst = round % 2 == 0;
    const double a = runChild(self, oursFirst ? ours : reference, path);
    const double b = runChild(self, oursFirst ? reference : ours, path);
    oursNs.push_back(oursFirst ? a : b);
    referenceNs.push_back(oursFirst ? b : a);
    ratios.push_back(oursNs.back() / referenceNs.back());
  }
  printRow(row, {median(oursNs), median(referenceNs), median(ratios)});
}

}  // namespace
}  // namespace tessel::bench

int main(int argc, char** argv) {
  using namespace tessel::bench;
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
    return child(static_cast<Load>(std::atoi(argv[2])), argv[3]);
  checkPinned("first_load_bench");
  const BenchStore store;
  const std::string raw = store.path("frame.raw");
  const std::string bmp = store.path("frame.bmp");
  {
    uint8_t* frame = bindBenchBoard("first_load_bench");
    srand(1);
    for (size_t i = 0; i < kAccessPageBytes; ++i) frame[i] = static_cast<uint8_t>(rand());
    if (grabstore(raw.c_str()) == 0 || csavedibm(bmp.c_str(), 0, 0, 640, 512) == 0) {
      std::fprintf(stderr, "first_load_bench: the pictures cannot be written (error %d)\n", cgeterr());
      return 1;
    }
  }
  const char* self = "/proc/self/exe";
  char path[4096] = {};
  if (readlink(self, path, sizeof path - 1) > 0) self = path;
  compareFirstLoads(self,
                    {"grabrestore 8-bit, first in a process", "open + read + close, first in a process", 0},
                    Load::Raw, Load::RawReference, raw);
  compareFirstLoads(
      self, {"cloaddibm 8-bit 640x512, first in a process", "open + read + close, first in a process", 0},
      Load::Bmp, Load::BmpReference, bmp);
  return 0;
}

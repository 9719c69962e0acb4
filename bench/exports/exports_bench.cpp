// The library's processing and file exports as a user's program calls them: the board bound with
// frmOpen, every export called through libtessel.so, beside what the program would call instead,
// on the same frame memory and files. The simulated board is a private store in a temporary
// directory.
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/compare.h"
#include "bench/support/export_board.h"
#include "bench/support/filter_reference.h"
#include "lib/tessel.h"

#if TESSEL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace tessel::bench {
namespace {

// Sizes the compiler must not know, as in a program that takes them from its input: memcpy is
// then the C library's, not a copy inlined for a constant size.
volatile size_t lineBytesAtRunTime = 640;
volatile size_t pageBytesAtRunTime = 320000;

void readWhole(const std::string& path, uint8_t* to, size_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::read(fd, to, size) != static_cast<ssize_t>(size)) std::abort();
  ::close(fd);
}

void writeWhole(const std::string& path, const uint8_t* from, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, from, size) != static_cast<ssize_t>(size)) std::abort();
  ::close(fd);
}

void must(int32_t result, const char* what) {
  if (result != 1) {
    std::fprintf(stderr, "exports_bench: %s failed (error %d)\n", what, cgeterr());
    std::exit(1);
  }
}

void processing(uint8_t* frame) {
  std::vector<uint8_t> out(2 * 320000);
  compare(
      {"transVdata 8-bit", "500 x memcpy of 640 B", 1.05}, [&] { transVdata(0, out.data(), 0); },
      [&] {
        const size_t n = lineBytesAtRunTime;
        for (int y = 0; y < 500; ++y) std::memcpy(out.data() + 640 * y, frame + 1024 * y, n);
      });
  auto copyPage = [&] { std::memcpy(out.data(), frame, pageBytesAtRunTime); };
  compare(
      {"binConvrt bytes", "memcpy of 320000 B", 1.3}, [&] { binConvrt(100, 0, out.data(), 0); }, copyPage);
  compare(
      {"binConvrt packed bits", "memcpy of 320000 B", 1.0}, [&] { binConvrt(100, 0, out.data(), -1); },
      copyPage);
  compare(
      {"cconvm", kFilterReferenceName, 0.25}, [&] { cconvm(kBenchKernel); }, filterReference(frame));
#if TESSEL_BENCH_OPENCV
  cv::Mat page(500, 640, CV_8UC1, frame, 1024);
  cv::Mat thresholded(500, 640, CV_8UC1);
  compare(
      {"binConvrt bytes", "OpenCV threshold, 1 thread", 0}, [&] { binConvrt(100, 0, out.data(), 0); },
      [&] { cv::threshold(page, thresholded, 100, 255, cv::THRESH_BINARY); });
#endif
  compare({"grabpaint 640x512 XOR", "", 0}, [&] { grabpaint(0, 0, 640, 512, 0x5A, 0); }, {});
}

// A 24-bit BMP of the frame's size: no palette, 1920-byte rows.
void write24BitBmp(const std::string& path) {
  std::vector<uint8_t> file(54 + 1920 * 512);
  const uint8_t header[54] = {'B', 'M', 0, 0,    0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40,
                              0,   0,   0, 0x80, 2, 0, 0, 0, 2, 0, 0,  1, 0, 24};
  std::memcpy(file.data(), header, sizeof header);
  for (size_t i = 54; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i);
  writeWhole(path, file.data(), file.size());
}

// A copy of the 8-bit BMP at `from` whose palette maps each index to another grey (the
// negative), so that its pixels go through the palette rather than straight to frame memory.
void writeMappedBmp(const std::string& from, const std::string& path, size_t bytes) {
  std::vector<uint8_t> file(bytes);
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::read(fd, file.data(), bytes) != static_cast<ssize_t>(bytes)) std::abort();
  ::close(fd);
  for (size_t i = 0; i < 256; ++i) std::memset(&file[54 + 4 * i], 255 - static_cast<int>(i), 3);
  writeWhole(path, file.data(), file.size());
}

void files(const BenchStore& store, uint8_t* frame) {
  const std::string raw = store.path("frame.raw"), bmp = store.path("frame.bmp"),
                    bmp24 = store.path("frame24.bmp");
  const std::string plain = store.path("plain.bin");
  must(grabstore(raw.c_str()), "grabstore");
  must(csavedibm(bmp.c_str(), 0, 0, 640, 512), "csavedibm");
  write24BitBmp(bmp24);
  const size_t rawBytes = 640 * 512, bmpBytes = 1078 + 640 * 512, bmp24Bytes = 54 + 1920 * 512;
  const std::string mapped = store.path("mapped.bmp");
  writeMappedBmp(bmp, mapped, bmpBytes);

  compare(
      {"grabrestore 8-bit", "open + read + close of the raw file", 1.5},
      [&] { must(grabrestore(raw.c_str()), "grabrestore"); }, [&] { readWhole(raw, frame, rawBytes); });
  // The least a load into frame memory can cost through the system's calls while it keeps the
  // bytes between the lines: one scattered read of the 512 lines, which the kernel copies one
  // line at a time.
  std::vector<iovec> lines(512);
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = {frame + 1024 * i, 640};
  compare(
      {"(floor) open + readv of 512 lines + close", "open + read + close of the raw file", 0},
      [&] {
        const int fd = ::open(raw.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 ||
            ::readv(fd, lines.data(), static_cast<int>(lines.size())) != static_cast<ssize_t>(rawBytes))
          std::abort();
        ::close(fd);
      },
      [&] { readWhole(raw, frame, rawBytes); });
  compare(
      {"cloaddibm 8-bit 640x512", "open + read + close of the BMP file", 1.5},
      [&] { must(cloaddibm(bmp.c_str(), 0, 0, 640, 512), "cloaddibm"); },
      [&] { readWhole(bmp, frame, bmpBytes); });
  compare(
      {"cloaddibm 8-bit 640x512, a palette that maps", "open + read + close of the BMP file", 0},
      [&] { must(cloaddibm(mapped.c_str(), 0, 0, 640, 512), "cloaddibm"); },
      [&] { readWhole(mapped, frame, bmpBytes); });
  compare(
      {"cloaddibm 24-bit 640x512", "open + read + close of the BMP file", 0},
      [&] { must(cloaddibm(bmp24.c_str(), 0, 0, 640, 512), "cloaddibm"); },
      [&] { readWhole(bmp24, frame, bmp24Bytes); });
  compare(
      {"grabstore 8-bit", "open + write + close of as many bytes", 0},
      [&] { must(grabstore(raw.c_str()), "grabstore"); }, [&] { writeWhole(plain, frame, rawBytes); });
  compare(
      {"csavedibm 640x512", "open + write + close of as many bytes", 0},
      [&] { must(csavedibm(bmp.c_str(), 0, 0, 640, 512), "csavedibm"); },
      [&] { writeWhole(plain, frame, bmpBytes); });

  outb(1, 0x10);  // 10-bit precision: twice the bytes a line
  const std::string raw10 = store.path("frame10.raw");
  must(grabstore(raw10.c_str()), "grabstore");
  compare(
      {"grabrestore 10-bit", "open + read + close of the raw file", 0},
      [&] { must(grabrestore(raw10.c_str()), "grabrestore"); },
      [&] { readWhole(raw10, frame, 2 * rawBytes); });
  outb(1, 0);
}

}  // namespace
}  // namespace tessel::bench

int main() {
  using namespace tessel::bench;
  checkPinned("exports_bench");
  BenchStore store;
  uint8_t* frame = bindBenchBoard("exports_bench");
  srand(1);
  for (size_t i = 0; i < 0x200000; ++i) frame[i] = static_cast<uint8_t>(rand());
  processing(frame);
  files(store, frame);
  frmClose(reinterpret_cast<uintptr_t>(frame));
  return 0;
}

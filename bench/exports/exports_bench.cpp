// The library's processing and file exports as a user's program calls them: the board bound with
// frmOpen, every export called through libtessel.so, beside what the program would call instead,
// on the same frame memory and files. The simulated board is a private store in a temporary
// directory.
#include <fcntl.h>
#include <sys/stat.h>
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
  // The reference copies into a buffer that starts on a page boundary. The C library copies 320000
  // bytes with the processor's string move, whose speed depends on where the destination lies
  // against the source: into a fresh vector's buffer, 16 bytes into a page, from frame memory's
  // page start, it measured ten to twenty times slower than at the other offsets tried. A ratio
  // against that would say nothing of binarisation.
  constexpr size_t kPage = 4096;
  std::vector<uint8_t> area(320000 + 2 * kPage);
  uint8_t* const pageStart = area.data() + (kPage - reinterpret_cast<uintptr_t>(area.data()) % kPage) % kPage;
  auto copyPage = [&] { std::memcpy(pageStart, frame, pageBytesAtRunTime); };
  // What binarisation reads costs any reader: the 500 lines of 640 bytes that lie 1024 bytes apart,
  // each copied with memcpy, beside the 320000 bytes in one run.
  compare(
      {"(floor) 500 x memcpy of 640 B, the lines binConvrt reads", "memcpy of 320000 B", 0},
      [&] {
        const size_t n = lineBytesAtRunTime;
        for (int y = 0; y < 500; ++y) std::memcpy(pageStart + 640 * y, frame + 1024 * y, n);
      },
      copyPage);
  // Wherever the caller's buffer lies: destinations at several offsets from a page boundary
  // (bench/run.sh names the worst).
  for (size_t offset : {size_t{0}, size_t{16}, size_t{32}, size_t{64}, size_t{640}, size_t{1024},
                        size_t{2048}, size_t{3072}, size_t{4032}, size_t{4080}}) {
    uint8_t* const to = pageStart + offset;
    const std::string at = ", destination at 4096n+" + std::to_string(offset);
    compare(
        {"binConvrt bytes" + at, "memcpy of 320000 B", 1.3}, [&] { binConvrt(100, 0, to, 0); }, copyPage);
    compare(
        {"binConvrt packed bits" + at, "memcpy of 320000 B", 1.0}, [&] { binConvrt(100, 0, to, -1); },
        copyPage);
  }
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

// The safe save by hand, doing what a save must do for the guarantees ours gives: the name looked
// at once (lstat: whether a file is there to replace, and whether it is a link to follow), the
// bytes written into an unnamed file of the target's directory (O_TMPFILE: nothing is named before
// it is complete, so a crash leaves no stray file), the old file's permission bits kept (fchmod),
// one write(), fsync, then the file linked to its name: straight there for a new file, over an
// old one under a hidden name first and renamed over it (no request links over a file), close.
void safeSaveSameGuarantees(const std::string& path, const std::string& hidden, const uint8_t* from,
                            size_t size) {
  struct stat old {};
  const bool exists = ::lstat(path.c_str(), &old) == 0;
  const std::string directory = path.substr(0, path.rfind('/'));
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0 || (exists && ::fchmod(fd, old.st_mode & 07777) != 0) ||
      ::write(fd, from, size) != static_cast<ssize_t>(size) || ::fsync(fd) != 0)
    std::abort();
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  const std::string& name = exists ? hidden : path;
  if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) std::abort();
  if (exists && ::rename(hidden.c_str(), path.c_str()) != 0) std::abort();
  ::close(fd);
}

// The plainer safe save: a named temporary file, one write(), fsync, rename, close. A crash before
// the rename leaves the temporary file behind, and the old file's permissions are not kept.
void safeSaveNamedTemporary(const std::string& path, const std::string& temporary, const uint8_t* from,
                            size_t size) {
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, from, size) != static_cast<ssize_t>(size) || ::fsync(fd) != 0 ||
      ::rename(temporary.c_str(), path.c_str()) != 0)
    std::abort();
  ::close(fd);
}

void files(const BenchStore& store, uint8_t* frame) {
  const std::string raw = store.path("frame.raw"), bmp = store.path("frame.bmp"),
                    bmp24 = store.path("frame24.bmp");
  must(grabstore(raw.c_str()), "grabstore");
  must(csavedibm(bmp.c_str(), 0, 0, 640, 512), "csavedibm");
  write24BitBmp(bmp24);
  const size_t rawBytes = 640 * 512, bmpBytes = 1078 + 640 * 512, bmp24Bytes = 54 + 1920 * 512;
  const std::string mapped = store.path("mapped.bmp");
  writeMappedBmp(bmp, mapped, bmpBytes);

  // The least a load into frame memory can cost through the system's calls while it keeps the
  // bytes between the lines: one scattered read of the 512 lines, which the kernel copies one
  // line at a time.
  std::vector<iovec> lines(512);
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = {frame + 1024 * i, 640};
  compare(
      {"grabrestore 8-bit", "open + readv of the 512 lines + close", 1.1},
      [&] { must(grabrestore(raw.c_str()), "grabrestore"); },
      [&] {
        const int fd = ::open(raw.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 ||
            ::readv(fd, lines.data(), static_cast<int>(lines.size())) != static_cast<ssize_t>(rawBytes))
          std::abort();
        ::close(fd);
      });
  compare(
      {"grabrestore 8-bit", "open + read + close of the raw file", 0},
      [&] { must(grabrestore(raw.c_str()), "grabrestore"); }, [&] { readWhole(raw, frame, rawBytes); });
  // The BMP's floor: the headers and palette in one read, then the rows bottom-up in one read.
  std::vector<iovec> rowsBottomUp(512);
  for (size_t i = 0; i < rowsBottomUp.size(); ++i) rowsBottomUp[i] = {frame + 1024 * (511 - i), 640};
  compare(
      {"cloaddibm 8-bit 640x512", "open + read of 1078 B + readv of the rows + close", 1.1},
      [&] { must(cloaddibm(bmp.c_str(), 0, 0, 640, 512), "cloaddibm"); },
      [&] {
        uint8_t start[1078];
        const int fd = ::open(bmp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::read(fd, start, sizeof start) != static_cast<ssize_t>(sizeof start) ||
            ::readv(fd, rowsBottomUp.data(), static_cast<int>(rowsBottomUp.size())) !=
                static_cast<ssize_t>(rawBytes))
          std::abort();
        ::close(fd);
      });
  compare(
      {"cloaddibm 8-bit 640x512", "open + read + close of the BMP file", 0},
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

  // The saves replace a file each time, as the reference does its own: the same bytes, from one
  // buffer, in the same directory.
  std::vector<uint8_t> rawBytesOf(rawBytes), bmpBytesOf(bmpBytes);
  readWhole(raw, rawBytesOf.data(), rawBytes);
  readWhole(bmp, bmpBytesOf.data(), bmpBytes);
  const std::string byHand = store.path("by-hand.bin"), hidden = store.path(".by-hand.bin.hidden"),
                    temporary = store.path("by-hand.bin.tmp");
  writeWhole(byHand, rawBytesOf.data(), rawBytes);
  compare(
      {"grabstore 8-bit", "safe save by hand: O_TMPFILE, write, fsync, link, rename", 1.1},
      [&] { must(grabstore(raw.c_str()), "grabstore"); },
      [&] { safeSaveSameGuarantees(byHand, hidden, rawBytesOf.data(), rawBytes); });
  compare(
      {"grabstore 8-bit", "temporary file, write, fsync, rename", 0},
      [&] { must(grabstore(raw.c_str()), "grabstore"); },
      [&] { safeSaveNamedTemporary(byHand, temporary, rawBytesOf.data(), rawBytes); });
  compare(
      {"csavedibm 640x512", "safe save by hand: O_TMPFILE, write, fsync, link, rename", 1.1},
      [&] { must(csavedibm(bmp.c_str(), 0, 0, 640, 512), "csavedibm"); },
      [&] { safeSaveSameGuarantees(byHand, hidden, bmpBytesOf.data(), bmpBytes); });
  compare(
      {"csavedibm 640x512", "temporary file, write, fsync, rename", 0},
      [&] { must(csavedibm(bmp.c_str(), 0, 0, 640, 512), "csavedibm"); },
      [&] { safeSaveNamedTemporary(byHand, temporary, bmpBytesOf.data(), bmpBytes); });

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

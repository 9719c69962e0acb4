// The tools' standard output and their script input, written and read with the system's calls
// instead of the C library's streams: the streams' first use (their buffers, the code that sets
// them up) took a console tool about 0.1 ms of the 0.7 ms it adds to a bare program's start.
#pragma once

#include <cstddef>
#include <string_view>

namespace tessel::tools {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Writes all of `bytes` to descriptor `fd` at once, so that nothing waits in a buffer and the
// order of standard output and standard error is the order of the calls. False when the system
// refuses (a closed output, a full disk); the rest is then dropped, as a C stream drops it.
bool writeAll(int fd, std::string_view bytes);

// The bytes of a descriptor (not owned), read a buffer at a time: one byte forward, one byte back,
// and the end and error flags of a C stream. Once the end or an error is met, every further byte
// is the end.
class ByteReader {
 public:
  static constexpr int kEnd = -1;

  explicit ByteReader(int fd) : fd_(fd) {}
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  // The next byte (0-255), or kEnd.
  int next();
  // Puts back the byte that next() gave last (a byte, not the end).
  void back() {
    if (at_ > 0) --at_;
  }
  bool ended() const { return ended_; }
  bool failed() const { return failed_; }

 private:
  int fd_;
  unsigned char buffer_[4096];
  size_t at_ = 0;
  size_t end_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace tessel::tools

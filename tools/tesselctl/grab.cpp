// tesselctl grab. Frames come through the library's capture API: one frame is one capture; more
// are a stream, so that they come at the video rate with the board's sequence numbers and missed
// frames. Each file is built whole in memory and saved through the file seam's replacement, so
// that it appears complete or not at all.
#include "tools/tesselctl/grab.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include "lib/tessel.h"
#include "platform/file.h"
#include "tools/common/descriptor_io.h"
#include "tools/tesselctl/output.h"

namespace tessel::tools::ctl {
namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr uint64_t kMaxCount = 1'000'000'000;
constexpr uint32_t kMaxFieldWidth = 20;  // a uint64_t has at most 20 digits

const char* const kPatternRule = "only one number field (%d, %04d) may be in the pattern, and %% for a %";

}  // namespace

std::optional<FramePattern> FramePattern::read(std::string_view text, std::string& why) {
  FramePattern pattern;
  std::string* part = &pattern.before_;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *part += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      *part += '%';
      ++i;
      continue;
    }
    if (pattern.hasField_) {
      why = "'" + std::string(text) + "': " + kPatternRule;
      return std::nullopt;
    }
    size_t at = i + 1;
    if (at < text.size() && text[at] == '0') {
      pattern.zeroPad_ = true;
      ++at;
    }
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && pattern.width_ <= kMaxFieldWidth)
      pattern.width_ = pattern.width_ * 10 + static_cast<uint32_t>(text[at++] - '0');
    if (at >= text.size() || (text[at] != 'd' && text[at] != 'i' && text[at] != 'u') ||
        pattern.width_ > kMaxFieldWidth) {
      why = "'" + std::string(text) + "': " + kPatternRule;
      return std::nullopt;
    }
    pattern.hasField_ = true;
    part = &pattern.after_;
    i = at;
  }
  return pattern;
}

std::string FramePattern::name(uint64_t number) const {
  if (!hasField_) return before_;
  std::string digits = std::to_string(number);
  if (digits.size() < width_) digits.insert(0, width_ - digits.size(), zeroPad_ ? '0' : ' ');
  return before_ + digits + after_;
}

namespace {

std::optional<uint64_t> readCount(const std::string& text) {
  uint64_t count = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || end != text.data() + text.size() || count == 0 || count > kMaxCount)
    return std::nullopt;
  return count;
}

}  // namespace

std::optional<GrabOptions> readGrabOptions(const std::vector<std::string>& words, std::string& why) {
  GrabOptions options;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--force") {
      options.force = true;
    } else if (word == "--json") {
      options.json = true;
    } else if (word == "-n" || word == "-o") {
      if (i + 1 == words.size()) {
        why = "grab: " + word + (word == "-n" ? " needs a number of frames" : " needs a file pattern");
        return std::nullopt;
      }
      const std::string& value = words[++i];
      if (word == "-o") {
        options.pattern = value;
        continue;
      }
      auto count = readCount(value);
      if (!count) {
        why = "grab: -n: '" + value + "' is not a number of frames (1 to " + std::to_string(kMaxCount) + ")";
        return std::nullopt;
      }
      options.count = *count;
    } else {
      why = "grab: unexpected '" + word + "'";
      return std::nullopt;
    }
  }
  if (options.toStandardOutput()) {
    if (options.json) {
      why = "grab: -o - writes the frames to standard output, where --json would write its lines";
      return std::nullopt;
    }
    return options;
  }
  const auto pattern = FramePattern::read(options.pattern, why);
  if (!pattern) {
    why = "grab: -o " + why;
    return std::nullopt;
  }
  const std::string first = pattern->name(0);
  if (first.empty() || !imageKindOf(first)) {
    why = "grab: '" + options.pattern +
          "' names no picture file: it must end in .png, .pgm, .bmp or .raw (or be - for PGM frames on "
          "standard output)";
    return std::nullopt;
  }
  if (options.count > 1 && !pattern->hasField()) {
    why = "grab: -n " + std::to_string(options.count) +
          " needs a number field in the pattern (such as %04d), so that each frame has a file of its own";
    return std::nullopt;
  }
  return options;
}

namespace {

std::string systemError(int code) { return std::strerror(code); }

// While a capture lasts longer than a second (averaging or integrating many frames), a line on the
// terminal says how long it has been waiting; it is drawn over itself and cleared at the end. Only
// where standard error is a terminal: a log or a pipe gets the frame lines alone.
class WaitLine {
 public:
  explicit WaitLine(bool shown) : shown_(shown) {}
  ~WaitLine() { end(); }
  WaitLine(const WaitLine&) = delete;
  WaitLine& operator=(const WaitLine&) = delete;

  void begin(uint64_t frame, uint64_t count) {
    if (!shown_) return;
    ended_ = false;
    thread_ = std::thread([this, frame, count] { draw(frame, count); });
  }
  void end() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    woken_.notify_all();
    thread_.join();
  }

 private:
  void draw(uint64_t frame, uint64_t count) {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    bool drawn = false;
    std::unique_lock<std::mutex> lock(mutex_);
    for (auto next = start + seconds(1); !woken_.wait_until(lock, next, [this] { return ended_; });
         next += milliseconds(250)) {
      const double waited = duration<double>(steady_clock::now() - start).count();
      char text[96];
      const int length = std::snprintf(
          text, sizeof text, "\rtesselctl: frame %llu of %llu: capturing, %.1f s ",
          static_cast<unsigned long long>(frame + 1), static_cast<unsigned long long>(count), waited);
      writeAll(kStandardError, std::string_view(text, static_cast<size_t>(length)));
      drawn = true;
    }
    if (drawn) writeAll(kStandardError, "\r\033[K");
  }

  bool shown_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool ended_ = false;
};

// The file's bytes, or none with the reason.
std::optional<std::string> fileBytes(ImageKind kind, const GreyFrame& frame, std::string& why) {
  switch (kind) {
    case ImageKind::Png:
      return pngBytes(frame, why);
    case ImageKind::Pgm:
      return pgmBytes(frame);
    case ImageKind::Raw:
      return rawBytes(frame);
    case ImageKind::Bmp:
      if (auto bytes = bmpBytes(frame)) return bytes;
      why =
          "a BMP file holds 8-bit pixels, and the board stores 10-bit ones (save .png, .pgm or .raw, or set "
          "precision=8)";
      return std::nullopt;
  }
  return std::nullopt;
}

// Saves `bytes` as `name`, whole or not at all; without `replace`, only where no file has that
// name when the file is complete.
bool saveFile(const std::string& name, const std::string& bytes, bool replace, std::string& why) {
  auto file = platform::systemFiles().createReplacement(name.c_str());
  size_t done = 0;
  if (!file || !file->write(bytes.data(), bytes.size(), done) || done != bytes.size()) {
    why = name + " cannot be written: " + systemError(static_cast<int>(platform::lastError()));
    return false;
  }
  if (!(replace ? file->commit() : file->commitNew())) {
    const auto error = static_cast<int>(platform::lastError());
    why = error == EEXIST ? name + " exists (--force replaces it); nothing was written to it"
                          : name + " cannot be written: " + systemError(error);
    return false;
  }
  return true;
}

std::string jsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string timestampText(int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%09lld", static_cast<long long>(ns / 1'000'000'000),
                static_cast<long long>(ns % 1'000'000'000));
  return text;
}

// The frame's report: a line on standard error, or a JSON object on standard output.
void report(const tessel_frame_info& info, const std::string& file, bool json) {
  if (json) {
    writeAll(kStandardOutput, "{\"sequence\": " + std::to_string(info.sequence) +
                                  ", \"timestamp_ns\": " + std::to_string(info.timestamp_ns) +
                                  ", \"missed\": " + std::to_string(info.missed) +
                                  ", \"width\": " + std::to_string(info.width) + ", \"height\": " +
                                  std::to_string(info.height) + ", \"bits\": " + std::to_string(info.bits) +
                                  ", \"file\": " + jsonString(file) + "}\n");
    return;
  }
  // The name goes out as the user gave it, in the locale's encoding.
  writeAll(kStandardError, "sequence=" + std::to_string(info.sequence) +
                               " timestamp=" + timestampText(info.timestamp_ns) +
                               " missed=" + std::to_string(info.missed) + " file=" + file + "\n");
}

// The board bound with the capture API, released at the end; a stream is stopped first.
class CaptureHandle {
 public:
  explicit CaptureHandle(int32_t index) : board_(tessel_open(index, &error_)) {}
  ~CaptureHandle() {
    if (streaming_) tessel_stream_stop(board_);
    tessel_close(board_);
  }
  CaptureHandle(const CaptureHandle&) = delete;
  CaptureHandle& operator=(const CaptureHandle&) = delete;

  tessel_board* board() const { return board_; }
  int openError() const { return error_; }
  int startStream() {
    const int status = tessel_stream_start(board_);
    streaming_ = status == TESSEL_OK;
    return status;
  }
  int stopStream() {
    streaming_ = false;
    return tessel_stream_stop(board_);
  }

 private:
  int error_ = TESSEL_OK;
  tessel_board* board_;
  bool streaming_ = false;
};

// The frame as the board stored it: 16-bit copies hold 8-bit levels shifted up by 2.
void takeLevels(const tessel_frame_info& info, const std::vector<uint16_t>& pixels, GreyFrame& frame) {
  frame.width = info.width;
  frame.height = info.height;
  frame.bits = info.bits;
  frame.levels.resize(size_t{info.width} * info.height);
  const int shift = info.bits > 8 ? 0 : 2;
  for (uint32_t y = 0; y < info.height; ++y)
    for (uint32_t x = 0; x < info.width; ++x)
      frame.levels[size_t{y} * info.width + x] =
          static_cast<uint16_t>(pixels[size_t{y} * TESSEL_FRAME_WIDTH + x] >> shift);
}

// "frame 3 of 10" for frame number 2, as the progress line counts.
std::string frameOf(uint64_t number, uint64_t count) {
  return "frame " + std::to_string(number + 1) + " of " + std::to_string(count);
}

// Set by SIGINT or SIGTERM: the frames end after the one under way, and the stream is stopped, so
// that the board's write page is put back. (Signals are the process's; so is this flag.)
volatile std::sig_atomic_t stopAsked = 0;
void askToStop(int) { stopAsked = 1; }

void stopOnSignals() {
  struct sigaction action {};
  action.sa_handler = askToStop;
  action.sa_flags = SA_RESTART;  // the library's waits go on; the flag is read between frames
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int grab(int32_t board, const GrabOptions& options) {
  const bool toOutput = options.toStandardOutput();
  std::string why;
  const auto pattern = toOutput ? std::nullopt : FramePattern::read(options.pattern, why);
  if (!toOutput && !pattern) {
    printError(why);
    return kUsage;
  }
  const auto kind = toOutput ? ImageKind::Pgm : *imageKindOf(pattern->name(0));
  // A file that exists is refused before anything is captured or written.
  if (!toOutput && !options.force) {
    for (uint64_t i = 0; i < options.count; ++i) {
      const std::string name = pattern->name(i);
      struct stat info {};
      if (::lstat(name.c_str(), &info) == 0) {
        printError(name + " exists (--force replaces it); nothing was written");
        return kFailed;
      }
    }
  }
  // A reader that leaves the pipe ends the frames with a message, and the stream is stopped.
  if (toOutput) std::signal(SIGPIPE, SIG_IGN);

  CaptureHandle handle(board);
  if (!handle.board()) {
    printError("board " + std::to_string(board) + ": " + tessel_strerror(handle.openError()));
    return kFailed;
  }
  const bool stream = options.count > 1;
  if (stream) {
    stopOnSignals();
    if (const int status = handle.startStream(); status != TESSEL_OK) {
      printError(std::string("the stream cannot start: ") + tessel_strerror(status));
      return kFailed;
    }
  }
  // Every frame is copied out in 16 bits, which hold the 10-bit levels or the 8-bit ones shifted up.
  constexpr size_t kStride = 2 * TESSEL_FRAME_WIDTH;
  std::vector<uint16_t> pixels(size_t{TESSEL_FRAME_WIDTH} * TESSEL_FRAME_LINES);
  const size_t size = pixels.size() * sizeof(uint16_t);
  GreyFrame frame;
  WaitLine waitLine(::isatty(kStandardError) == 1);
  for (uint64_t i = 0; i < options.count; ++i) {
    tessel_frame_info info{};
    waitLine.begin(i, options.count);
    const int status = stream ? tessel_stream_next(handle.board(), pixels.data(), kStride, size, 16, &info)
                              : tessel_capture(handle.board(), pixels.data(), kStride, size, 16, &info);
    waitLine.end();
    if (status != TESSEL_OK) {
      printError(frameOf(i, options.count) + ": " + tessel_strerror(status));
      return kFailed;
    }
    takeLevels(info, pixels, frame);
    const auto bytes = fileBytes(kind, frame, why);
    if (!bytes) {
      printError(why);
      return kFailed;
    }
    std::string name = "-";
    if (toOutput) {
      if (!writeAll(kStandardOutput, *bytes)) {
        printError(frameOf(i, options.count) +
                   " cannot be written to standard output: " + systemError(errno));
        return kFailed;
      }
    } else {
      name = pattern->name(i);
      if (!saveFile(name, *bytes, options.force, why)) {
        printError(why);
        return kFailed;
      }
    }
    report(info, name, options.json);
    if (stopAsked && i + 1 < options.count) {
      printError("stopped after " + std::to_string(i + 1) + " of " + std::to_string(options.count) +
                 " frames");
      return kFailed;  // the handle stops the stream
    }
  }
  if (stream) {
    if (const int status = handle.stopStream(); status != TESSEL_OK) {
      printError(std::string("the stream did not stop cleanly: ") + tessel_strerror(status));
      return kFailed;
    }
  }
  return kDone;
}

}  // namespace tessel::tools::ctl

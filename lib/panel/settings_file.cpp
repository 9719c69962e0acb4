// Reading and writing the settings file. The file is read as a text stream is read on the
// original platform: "\r\n" ends a line like "\n", a line is taken in pieces of at most 99
// characters, and a piece ends at its first NUL byte. Numbers are read and written with "." as
// the decimal point, whatever the locale.
#include "lib/panel/settings_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "board/board_facts.h"
#include "lib/core/lib_error.h"
#include "lib/panel/board_control.h"

namespace tessel::panel {
namespace {

// The reader's line buffer: 100 bytes, so 99 characters and the terminating NUL.
constexpr size_t kPieceLength = 99;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void skipSpace(std::string_view& text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
}

// "KEY = " with a blank matching any run of white space, none included; the rest of the line.
std::optional<std::string_view> afterKey(std::string_view line, std::string_view key) {
  if (line.substr(0, key.size()) != key) return std::nullopt;
  line.remove_prefix(key.size());
  skipSpace(line);
  if (line.empty() || line.front() != '=') return std::nullopt;
  line.remove_prefix(1);
  skipSpace(line);
  return line;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A hexadecimal number as a %x conversion reads it: a sign, an optional 0x, digits. A value
// beyond 32 bits is no value.
std::optional<uint32_t> readHex(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    if (text.size() == 2 || hexDigit(text[2]) < 0) return 0;  // the 0 alone
    text.remove_prefix(2);
  }
  uint64_t value = 0;
  size_t digits = 0;
  for (char c : text) {
    const int d = hexDigit(c);
    if (d < 0) break;
    value = value * 16 + static_cast<uint64_t>(d);
    if (value > 0xFFFFFFFF) return std::nullopt;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  const auto result = static_cast<uint32_t>(value);
  return negative ? 0u - result : result;
}

// Digits with an optional decimal point and no exponent, 15 digits at most, as the full conversion
// below reads them. Such a number is an integer below 2^53 divided by a power of ten below 2^53, both
// exact in a double, so the one rounding of the division gives the nearest double, as the full
// conversion does; it is also much cheaper to start, which a program that reads the file once pays
// in full. Anything else is left to the full conversion.
std::optional<double> plainDecimal(std::string_view text) {
  constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  uint64_t mantissa = 0;
  int digits = 0;
  int decimals = 0;
  bool point = false;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (++digits > 15) return std::nullopt;
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      if (point) ++decimals;
    } else {
      break;
    }
  }
  if (digits == 0 || (i < text.size() && (text[i] == 'e' || text[i] == 'E'))) return std::nullopt;
  return static_cast<double>(mantissa) / kPowersOfTen[decimals];
}

// A number as a %lf conversion reads it, "." as decimal point: a sign, then decimal digits with
// an exponent, hexadecimal digits after "0x" with a binary exponent ("0x1p3" is 8), or inf,
// infinity, nan. A magnitude beyond a double's range reads as infinite or zero, as the C library
// gives it.
std::optional<double> readDouble(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  auto format = std::chars_format::general;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    const bool digits = text.size() > 2 && (hexDigit(text[2]) >= 0 ||
                                            (text[2] == '.' && text.size() > 3 && hexDigit(text[3]) >= 0));
    if (!digits) return negative ? -0.0 : 0.0;  // the 0 alone
    text.remove_prefix(2);
    format = std::chars_format::hex;
  } else if (const std::optional<double> plain = plainDecimal(text)) {
    return negative ? -*plain : *plain;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format);
  if (error == std::errc::invalid_argument) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    const std::string_view number(text.data(), static_cast<size_t>(end - text.data()));
    const size_t e = number.find_first_of(format == std::chars_format::hex ? "pP" : "eE");
    const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
    value = tiny ? 0.0 : HUGE_VAL;
  }
  return negative ? -value : value;
}

// The file's bytes cut into the pieces the reader's line buffer takes, as they arrive: "\r\n" is
// read as "\n", and a piece ends after its line feed or at 99 characters. Only the piece being
// filled is held, so a file of any length is read to its end in bounded memory.
class PieceReader {
 public:
  explicit PieceReader(BoardControlState& state) : state_(state) {}

  void take(const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (pendingReturn_) {
        pendingReturn_ = false;
        if (bytes[i] == '\n') {
          put('\n');
          continue;
        }
        put('\r');
      }
      if (bytes[i] == '\r') {
        pendingReturn_ = true;
      } else {
        put(bytes[i]);
      }
    }
  }

  // The end of the file: a return left over and the last piece, if any.
  void finish() {
    if (pendingReturn_) put('\r');
    pendingReturn_ = false;
    if (length_ > 0) handlePiece();
  }

 private:
  void put(char c) {
    piece_[length_++] = c;
    if (c == '\n' || length_ == kPieceLength) handlePiece();
  }

  // A piece ends at its first NUL byte and loses its trailing blanks, tabs and line feeds.
  void handlePiece() {
    std::string_view piece(piece_, length_);
    length_ = 0;
    piece = piece.substr(0, piece.find('\0'));
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t' || piece.back() == '\n'))
      piece.remove_suffix(1);
    applySettingsLine(state_, piece);
  }

  BoardControlState& state_;
  char piece_[kPieceLength];
  size_t length_ = 0;
  bool pendingReturn_ = false;
};

// The gamma the file is written with: the file's own as it was read, while the panel has not set
// one (a file's gamma outside the panel's range was brought into it only for the table). Two
// decimals as the panel writes them, unless they would change the value read: then the shortest
// text that reads back as that value.
std::string savedGamma(const BoardControlState& state) {
  if (!state.gammaAsRead) return formatGamma(state.gamma);
  const double gamma = *state.gammaAsRead;
  std::string text = formatGamma(gamma);
  if (readDouble(text) == gamma) return text;
  char digits[64];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, gamma);
  return error == std::errc() ? std::string(digits, end) : text;
}

}  // namespace

void takeAveragingMode(BoardControlState& state) {
  const uint8_t code = static_cast<uint8_t>((state.registerImage >> 16) & board::kAveragingCodeMask);
  const uint8_t* found =
      std::find(std::begin(board::kAveragingCodes), std::end(board::kAveragingCodes), code);
  const int index = found == std::end(board::kAveragingCodes)
                        ? board::kAveragingOffIndex
                        : static_cast<int>(found - std::begin(board::kAveragingCodes));
  state.averagingIndex = index;
  if (index >= 1 && index <= 8) state.averagingCountIndex = index;
}

// Two decimals of the exact binary value, ties to even, as the general conversion rounds them;
// worked out here because the general conversion pages in tables far larger than the library,
// which every `tesselctl status` would pay for at start-up. A double times 100 needs at most 58
// significant bits, so in the 64 of a long double the product, its whole part and its fraction
// are exact.
std::string formatGamma(double gamma) {
  static_assert(std::numeric_limits<long double>::digits >= 64, "gamma times 100 must be exact");
  const long double hundredths = static_cast<long double>(std::fabs(gamma)) * 100;
  if (!(hundredths < 0x1p63L)) {  // not a number, infinite or beyond any gamma: the general way
    char digits[400];
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, gamma, std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(digits, end) : std::string("0.00");
  }
  auto whole = static_cast<uint64_t>(hundredths);
  const long double fraction = hundredths - static_cast<long double>(whole);
  if (fraction > 0.5L || (fraction == 0.5L && whole % 2 == 1)) ++whole;
  std::string text = std::signbit(gamma) ? "-" : "";
  text += std::to_string(whole / 100);
  text += '.';
  text += static_cast<char>('0' + whole / 10 % 10);
  text += static_cast<char>('0' + whole % 10);
  return text;
}

// Without the C library's formatted printing, whose code a tesselctl start would page in for it.
std::string formatHex(uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char reversed[8];
  int count = 0;
  do {
    reversed[count++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  std::string text(digits > count ? static_cast<size_t>(digits - count) : 0, '0');
  while (count > 0) text += reversed[--count];
  return text;
}

void applySettingsLine(BoardControlState& state, std::string_view line) {
  if (auto value = afterKey(line, "PORT_D0")) {
    if (auto image = readHex(*value)) state.registerImage = *image;
  } else if (auto value = afterKey(line, "INTG_NO")) {
    if (auto count = readHex(*value)) state.integrationCount = static_cast<int32_t>(*count);
  } else if (auto value = afterKey(line, "GAMMA")) {
    // The gamma becomes a position of the panel's gamma control, so it is kept in that range; the
    // value read is kept as well, for the file to be written with.
    if (auto gamma = readDouble(*value); gamma && !std::isnan(*gamma)) {
      state.gamma = std::clamp(*gamma, kMinGamma, kMaxGamma);
      state.gammaAsRead = *gamma;
    }
  }
}

void readSettings(BoardControlState& state, platform::FileSystem& files, const char* path) {
  auto file = files.openRead(path);
  state.settingsFromFile = file != nullptr;
  if (!file) {
    state.registerImage = 0;
    return;
  }
  PieceReader pieces(state);
  char chunk[4096];
  for (;;) {
    size_t got = 0;
    const bool ok = file->read(chunk, sizeof chunk, got);
    pieces.take(chunk, got);
    // A read fills the chunk unless the file ended or failed.
    if (!ok || got < sizeof chunk) break;
  }
  pieces.finish();
  file.reset();
  takeAveragingMode(state);
}

std::string formatSettings(const BoardControlState& state) {
  const uint32_t image =
      (state.registerImage & 0xFF00FFFF) | (uint32_t{averagingCode(state.averagingIndex)} << 16);
  char lines[64];
  std::snprintf(lines, sizeof lines, "PORT_D0=%08x\nINTG_NO=%08x\n", image,
                static_cast<uint32_t>(state.integrationCount));
  return std::string(lines) + "GAMMA=" + savedGamma(state) + "\n";
}

int32_t writeSettings(const BoardControlState& state, platform::FileSystem& files, const char* path) {
  auto file = files.createReplacement(path);
  if (!file) return ErrFileOpen;
  const std::string text = formatSettings(state);
  size_t done = 0;
  if (!file->write(text.data(), text.size(), done) || done != text.size()) return ErrFileWrite;
  if (!file->commit()) return ErrFileOpen;
  return ErrNone;
}

int32_t readIntegrationCount(platform::FileSystem& files, const char* path) {
  BoardControlState state;
  readSettings(state, files, path);
  return std::clamp(state.integrationCount, int32_t{0}, kMaxIntegrationFrames);
}

int32_t writeIntegrationCount(const BoardControlState& current, int32_t count, platform::FileSystem& files,
                              const char* path) {
  BoardControlState file = current;
  readSettings(file, files, path);
  BoardControlState written = file.settingsFromFile ? file : current;
  written.integrationCount = count;
  return writeSettings(written, files, path);
}

}  // namespace tessel::panel

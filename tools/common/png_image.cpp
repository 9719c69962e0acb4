// PNG files of a frame, through libpng, built in memory: the PNG module, and its one export.
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <new>
#include <vector>

#include "platform/module_loader.h"
#include "tools/common/png_module.h"

namespace tessel::tools {
namespace {

struct PngSink {
  std::string bytes;
  std::string error;
};

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  bool kept = true;
  try {
    sink->bytes.append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    kept = false;  // no exception may pass through libpng's C frames
  }
  if (!kept) png_error(png, "out of memory");
}
void flushNothing(png_structp) {}

// libpng reports an error by calling this, which must not return: it leaves through longjmp to
// the setjmp in writePng, whose frame holds no object with a destructor.
void failWith(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  sink->error = message;
  png_longjmp(png, 1);
}
void ignoreWarning(png_structp, png_const_charp) {}

// The 16-bit sample of a 10-bit level: the level in the top 10 bits and its top 6 bits repeated
// below, so that 1023 is 65535 and sample >> 6 is the level.
uint16_t sixteenBitSample(uint16_t level) { return static_cast<uint16_t>(level << 6 | level >> 4); }

// Writes the whole PNG; false after a libpng error. Kept apart from encodePng so that the jump
// crosses no object that needs destroying.
bool writePng(png_structp png, png_infop info, const GreyFrame& frame, std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  const bool deep = frame.bits > 8;
  png_set_IHDR(png, info, frame.width, frame.height, deep ? 16 : 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (deep) {
    png_color_8 significant{};
    significant.gray = 10;
    png_set_sBIT(png, info, &significant);
  }
  // Fast compression, so that a stream's frames leave at the video rate: the one filter that suits a
  // camera's smooth rows instead of trying all five on every row, and run-length matches, which
  // is what those differences hold (measured here: 7 ms an 8-bit frame instead of 14, 14 ms a
  // 16-bit one instead of 34; files 5 % smaller and 2 % larger).
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::optional<std::string> encodePng(const GreyFrame& frame, std::string& why) {
  const bool deep = frame.bits > 8;
  // The samples as PNG stores them: bytes, or 16-bit values most significant byte first.
  std::vector<uint8_t> samples(frame.levels.size() * (deep ? 2 : 1));
  for (size_t i = 0; i < frame.levels.size(); ++i) {
    if (deep) {
      const uint16_t sample = sixteenBitSample(frame.levels[i]);
      samples[2 * i] = static_cast<uint8_t>(sample >> 8);
      samples[2 * i + 1] = static_cast<uint8_t>(sample & 0xFF);
    } else {
      samples[i] = static_cast<uint8_t>(frame.levels[i]);
    }
  }
  std::vector<png_bytep> rows(frame.height);
  const size_t rowBytes = size_t{frame.width} * (deep ? 2 : 1);
  for (uint32_t y = 0; y < frame.height; ++y) rows[y] = samples.data() + y * rowBytes;

  PngSink sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, failWith, ignoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    why = "libpng cannot start a PNG (out of memory)";
    return std::nullopt;
  }
  png_set_write_fn(png, &sink, appendBytes, flushNothing);
  const bool written = writePng(png, info, frame, rows);
  png_destroy_write_struct(&png, &info);
  if (!written) {
    why = "libpng: " + sink.error;
    return std::nullopt;
  }
  return std::move(sink.bytes);
}

}  // namespace tessel::tools

extern "C" __attribute__((visibility("default"))) void* tessel_module_entry(uint32_t abi) {
  if (abi != tessel::platform::kModuleAbi) return nullptr;
  static tessel::tools::PngEncoder encoder{&tessel::tools::encodePng};
  return &encoder;
}

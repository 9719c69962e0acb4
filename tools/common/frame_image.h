// A captured frame as picture files: the bytes of a PGM, BMP, raw or PNG file of it, built in
// memory so that a file is written in one piece or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::tools {

// A grey frame in display order: `levels` holds width x height levels, line after line, each
// 0..255 in 8-bit precision or 0..1023 in 10-bit precision.
struct GreyFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bits = 8;  // 8 or 10
  std::vector<uint16_t> levels;
};

enum class ImageKind { Png, Pgm, Bmp, Raw };

// The kind a file name's extension names (.png, .pgm, .bmp, .raw; any letter case), or none.
std::optional<ImageKind> imageKindOf(std::string_view name);

// A binary PGM (P5): maxval 255 with a byte a level, or 1023 with two bytes a level, most
// significant first.
std::string pgmBytes(const GreyFrame& frame);

// An 8-bit grey BMP with the grey palette, rows bottom-up, as the BMP save writes one. 8-bit
// precision only: a 10-bit frame gives none.
std::optional<std::string> bmpBytes(const GreyFrame& frame);

// The raw frame of the raw save: the lines in order with nothing before, between or after them, a
// byte a pixel in 8-bit precision, or two bytes little-endian holding the 10-bit level.
std::string rawBytes(const GreyFrame& frame);

// A grey PNG: 8-bit, or in 10-bit precision 16-bit samples whose top 10 bits hold the level (the
// low 6 repeat its top bits, so that the full range stays full) with an sBIT chunk of 10, so
// that sample >> 6 gives the level back. None with the reason in `why` when libpng fails or the
// PNG module (png_module.h) cannot be loaded.
std::optional<std::string> pngBytes(const GreyFrame& frame, std::string& why);

}  // namespace tessel::tools

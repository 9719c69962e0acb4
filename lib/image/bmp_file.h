// The BMP file format as the image transfer reads and writes it: header bytes at fixed offsets,
// little-endian, built and parsed by pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tessel::bmp {

inline constexpr size_t kFileHeaderSize = 14;
inline constexpr size_t kInfoHeaderSize = 40;
inline constexpr size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;  // 54
inline constexpr size_t kPaletteEntries = 256;
inline constexpr size_t kEntrySize = 4;  // blue, green, red, reserved
inline constexpr size_t kGreyPaletteSize = kPaletteEntries * kEntrySize;
inline constexpr uint32_t kSavedDataOffset = kHeadersSize + kGreyPaletteSize;  // 1078

// Stored row length of w 8-bit pixels: w rounded up to a multiple of 4.
inline constexpr uint32_t savedRowLength(int32_t w) { return (static_cast<uint32_t>(w) + 3u) & ~3u; }

// The 54 header bytes of an 8-bit grey image of w x h pixels, rows bottom-up.
std::array<uint8_t, kHeadersSize> buildGreyHeaders(int32_t w, int32_t h);

// The grey palette: entry i is (i, i, i, 0).
const std::array<uint8_t, kGreyPaletteSize>& greyPalette();

// What the loader takes from the headers. The magic and the compression are not examined.
struct Info {
  uint32_t dataOffset;   // bytes 10-13: where the pixel rows start
  int32_t width;         // W, signed
  int32_t height;        // H, signed; positive means rows bottom-up
  uint16_t bitCount;     // B
  uint32_t coloursUsed;  // N
};

// Reads the fields from the 14-byte file header and the 40-byte info header that follows it.
Info parseHeaders(const uint8_t* fileHeader, const uint8_t* infoHeader);

// Stored row length ((W x B + 31) / 32) x 4 without overflow; an image without columns (W <= 0)
// stores empty rows.
uint64_t storedRowLength(int32_t width, uint16_t bitCount);

// True when the pixel data offset leaves no room for a palette after the 54 header bytes.
inline bool carriesNoPalette(uint32_t dataOffset) { return dataOffset >= 54 && dataOffset <= 61; }

// Palette entries a file with a palette holds: its colours-used count, or, where that count is 0,
// a full palette of 2^bits entries (up to 8 bits per pixel) when the pixel data starts after them
// and `bytesRead` from the file's start reach past them. A count of 0 with less room stays 0.
uint32_t paletteEntriesHeld(const Info& info, size_t bytesRead);

// The palette table of the loader: up to 256 entries. Pixels name entries with at most 8 bits;
// an entry beyond the table holds 0, so every index reads its grey straight from `green`.
struct Palette {
  std::array<uint8_t, kPaletteEntries> green{};
  // Every index gives itself: 8-bit pixels are their own grey values.
  bool greyRamp = false;
  uint8_t greyOf(uint8_t index) const { return green[index]; }
};

// The table built for a file without a palette: black and white for 1 bit, the 16 standard
// colours for 4 bits, the grey ramp for 8 bits, zeros for the other counts (whose every entry,
// however many, is 0).
Palette defaultPalette(uint16_t bitCount);

// The table read from a file: the green byte of each of `count` 4-byte entries.
Palette filePalette(const uint8_t* entries, uint32_t count);

}  // namespace tessel::bmp

// BMP header layout: every field is read and written at its fixed offset, little-endian.
#include "lib/image/bmp_file.h"

namespace tessel::bmp {
namespace {

// Stores the low 16 bits of value little-endian, low byte first; higher bits are dropped.
void put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// Low half goes at `at`, high half at `at + 2`, giving the four bytes in little-endian order.
void put32(uint8_t* at, uint32_t value) {
  put16(at, value & 0xFFFF);
  put16(at + 2, value >> 16);
}

uint16_t get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// Joins two little-endian halves, the one at `at + 2` as the high 16 bits.
uint32_t get32(const uint8_t* at) { return get16(at) | (static_cast<uint32_t>(get16(at + 2)) << 16); }

// Green bytes of the 16 standard colours, the table of a 4-bit file without a palette.
constexpr std::array<uint8_t, 16> kStandardGreens = {0x00, 0x00, 0x80, 0x80, 0x00, 0x00, 0x80, 0x80,
                                                     0xC0, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF};

}  // namespace

// Example: w = 5, h = 3 gives rows of 8 bytes, an image size of 24 and a file size of 24 + 1078 =
// 1102. Every byte not written, such as 6-9, stays 0 from the value-initialised array.
std::array<uint8_t, kHeadersSize> buildGreyHeaders(int32_t w, int32_t h) {
  std::array<uint8_t, kHeadersSize> bytes{};
  const uint32_t imageSize = savedRowLength(w) * static_cast<uint32_t>(h);
  uint8_t* file = bytes.data();
  file[0] = 'B';
  file[1] = 'M';
  put32(file + 2, imageSize + kSavedDataOffset);  // file size; 6-9 reserved, 0
  put32(file + 10, kSavedDataOffset);
  uint8_t* info = file + kFileHeaderSize;
  put32(info + 0, kInfoHeaderSize);
  put32(info + 4, static_cast<uint32_t>(w));
  put32(info + 8, static_cast<uint32_t>(h));  // positive: bottom-up
  put16(info + 12, 1);                        // planes
  put16(info + 14, 8);                        // bits per pixel
  put32(info + 16, 0);                        // no compression
  put32(info + 20, imageSize);
  put32(info + 24, 0);  // resolutions
  put32(info + 28, 0);
  put32(info + 32, kPaletteEntries);  // colours used
  put32(info + 36, kPaletteEntries);  // colours important
  return bytes;
}

// Built once, on the first call, as a function-local static. Each entry's blue, green and red
// bytes are its index, and its fourth byte stays 0.
const std::array<uint8_t, kGreyPaletteSize>& greyPalette() {
  static const auto table = [] {
    std::array<uint8_t, kGreyPaletteSize> bytes{};
    for (size_t i = 0; i < kPaletteEntries; ++i) {
      uint8_t* entry = &bytes[i * kEntrySize];
      entry[0] = entry[1] = entry[2] = static_cast<uint8_t>(i);
    }
    return bytes;
  }();
  return table;
}

// The unsigned width and height are cast to int32_t, so a negative height, which marks rows stored
// top-down, comes through signed.
Info parseHeaders(const uint8_t* fileHeader, const uint8_t* infoHeader) {
  return Info{get32(fileHeader + 10), static_cast<int32_t>(get32(infoHeader + 4)),
              static_cast<int32_t>(get32(infoHeader + 8)), get16(infoHeader + 14), get32(infoHeader + 32)};
}

uint64_t storedRowLength(int32_t width, uint16_t bitCount) {
  if (width <= 0) return 0;
  // At most (2^31 - 1) x (2^16 - 1) bits: far inside 64 bits.
  const uint64_t bits = static_cast<uint64_t>(width) * bitCount;
  // Example: width 10 at 24 bits is 240 bits, and (240 + 31) / 32 = 8 words, so 32 bytes.
  return (bits + 31) / 32 * 4;
}

uint32_t paletteEntriesHeld(const Info& info, size_t bytesRead) {
  // A nonzero count is returned as it stands, even one above 256. A zero count with 0 or more than
  // 8 bits stays 0.
  if (info.coloursUsed != 0 || info.bitCount == 0 || info.bitCount > 8) return info.coloursUsed;
  const uint64_t full = uint64_t{1} << info.bitCount;
  // Example: 4 bits with a zero count gives 16 entries ending at 54 + 64 = 118; both the data
  // offset and `bytesRead` must reach 118.
  const uint64_t end = kHeadersSize + full * kEntrySize;
  return info.dataOffset >= end && bytesRead >= end ? static_cast<uint32_t>(full) : 0;
}

namespace {
// A table read with fewer than 256 entries fails, since entry 255 stays 0.
bool isGreyRamp(const Palette& table) {
  for (size_t i = 0; i < kPaletteEntries; ++i) {
    if (table.green[i] != i) return false;
  }
  return true;
}
}  // namespace

Palette defaultPalette(uint16_t bitCount) {
  Palette table;
  switch (bitCount) {
    case 1:
      // Entry 0 stays black.
      table.green[1] = 0xFF;
      break;
    case 4:
      for (size_t i = 0; i < kStandardGreens.size(); ++i) table.green[i] = kStandardGreens[i];
      break;
    case 8:
      for (size_t i = 0; i < kPaletteEntries; ++i) table.green[i] = static_cast<uint8_t>(i);
      table.greyRamp = true;
      break;
    default:  // every entry zero
      break;
  }
  return table;
}

// Only green, byte 1 of each entry, is kept. At most 256 entries are read, and the rest stay 0.
Palette filePalette(const uint8_t* entries, uint32_t count) {
  Palette table;
  const uint32_t taken = count < kPaletteEntries ? count : kPaletteEntries;
  for (uint32_t i = 0; i < taken; ++i) table.green[i] = entries[i * kEntrySize + 1];
  table.greyRamp = isGreyRamp(table);
  return table;
}

}  // namespace tessel::bmp

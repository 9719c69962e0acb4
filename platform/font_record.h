// The 60-byte font record text drawing takes, read and written at fixed offsets (little endian):
// five 32-bit fields, eight byte fields, and a 32-byte NUL-terminated face name.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace tessel::platform {

inline constexpr size_t kFontRecordSize = 60;
inline constexpr size_t kFaceNameSize = 32;

namespace font_record {
inline constexpr size_t kHeight = 0;  // > 0: cell height in pixels; < 0: em size; 0: default
inline constexpr size_t kWidth = 4;   // average character width, 0 for the face's own
inline constexpr size_t kEscapement = 8;
inline constexpr size_t kOrientation = 12;
inline constexpr size_t kWeight = 16;  // 0 default, 100 .. 900
inline constexpr size_t kItalic = 20;
inline constexpr size_t kUnderline = 21;
inline constexpr size_t kStrikeOut = 22;
inline constexpr size_t kCharSet = 23;  // 0 ANSI, 1 default, 128 Shift-JIS
inline constexpr size_t kOutPrecision = 24;
inline constexpr size_t kClipPrecision = 25;
inline constexpr size_t kQuality = 26;
inline constexpr size_t kPitchAndFamily = 27;
inline constexpr size_t kFaceName = 28;
}  // namespace font_record

using FontRecordBytes = std::array<uint8_t, kFontRecordSize>;

inline int32_t readRecordInt(const FontRecordBytes& r, size_t at) {
  return static_cast<int32_t>(uint32_t{r[at]} | uint32_t{r[at + 1]} << 8 | uint32_t{r[at + 2]} << 16 |
                              uint32_t{r[at + 3]} << 24);
}

inline void writeRecordInt(FontRecordBytes& r, size_t at, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) r[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The face name up to its terminator, or all 32 bytes when a caller left it unterminated.
inline std::string_view recordFaceName(const FontRecordBytes& r) {
  const char* name = reinterpret_cast<const char*>(r.data() + font_record::kFaceName);
  return std::string_view(name, strnlen(name, kFaceNameSize));
}

// Puts `name` (in the code page `page`) into the record's face name: as many whole characters as
// fit in 31 bytes, so that the field always keeps its terminator and never ends in half a
// character.
inline void setRecordFaceName(FontRecordBytes& r, std::string_view name, CodePage page) {
  size_t fits = fittingLength(page, name, kFaceNameSize - 1);
  std::memset(r.data() + font_record::kFaceName, 0, kFaceNameSize);
  std::memcpy(r.data() + font_record::kFaceName, name.data(), fits);
}

}  // namespace tessel::platform

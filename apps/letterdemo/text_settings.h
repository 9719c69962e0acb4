// What the text dialog edits and OK draws, with no toolkit in it: the stored values, how the
// dialog's fields are read, the font record, and the register word set before drawing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/font_record.h"
#include "tools/common/message_catalogue.h"

namespace tessel::apps::letterdemo {

// The values of the last OK; texts in the code page, as the library takes them.
struct TextSettings {
  std::string text;  // at most 199 bytes
  uint32_t x = 0;
  uint32_t y = 0;
  std::string faceName;  // at most 49 bytes
  uint32_t size = 0;
  bool italic = false;
};

// The dialog's fields as the toolkit holds them, UTF-8.
struct DialogFields {
  std::string text;
  std::string x;
  std::string y;
  std::string faceName;
  std::string size;
  bool italic = false;

  bool operator==(const DialogFields&) const = default;
};

inline constexpr size_t kTextBufferSize = 200;
inline constexpr size_t kFaceBufferSize = 50;

// The start values: numbered texts 23 to 28.
TextSettings defaultSettings(const tools::MessageCatalogue& texts, platform::CodePage page);

// An unsigned number field: optional leading blanks, decimal digits, optional trailing blanks;
// anything else, or a value beyond 32 bits, reads as 0.
uint32_t readNumberField(std::string_view field);

// `text` cut to at most `bufferSize` - 1 bytes at a character boundary of the code page.
std::string fitCodePage(std::string_view text, size_t bufferSize, platform::CodePage page);

DialogFields fieldsOf(const TextSettings& settings, platform::CodePage page);
TextSettings settingsOf(const DialogFields& fields, platform::CodePage page);

// Height = size, weight 400, italic, character set 1 and the face name (cut at 31 bytes without
// splitting a character); everything else 0.
platform::FontRecordBytes fontRecordOf(const TextSettings& settings, platform::CodePage page);

// Registers 0 (low byte) and 1 (high byte) before drawing: capture stopped, Mix, frame memory
// shown, position correction off, 8-bit precision; access page, burst and camera kept.
inline uint16_t drawingRegisters(uint16_t old) { return static_cast<uint16_t>((old & 0x4700) | 0x8050); }

// The grey levels of the main window's palette for a display that reports `numColors` colours
// (negative: more than a palette holds): 256 entries then, else numColors / 2.
std::vector<uint8_t> greyLevels(int numColors);

}  // namespace tessel::apps::letterdemo

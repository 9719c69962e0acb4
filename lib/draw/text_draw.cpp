// Text drawing: width, rendering of the visible part of the box, the checks, and the merge.
#include "lib/draw/text_draw.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "lib/core/frame_layout.h"
#include "lib/core/frame_memory.h"
#include "lib/core/lib_error.h"
#include "lib/draw/text_merge.h"
#include "lib/draw/text_state.h"
#include "lib/draw/text_walk.h"

namespace tessel {
namespace {

// Positions are refused from this column or line on, whatever the memory format.
constexpr int32_t kPositionLimit = 640;
constexpr uint8_t kWhite = 255;

// The face "ARIAL" (any case) at heights 199 and 200 leaves its two bottom rows empty.
bool clearsBottomRows(const platform::FontRecordBytes& record, int32_t height) {
  std::string_view face = platform::recordFaceName(record);
  return (height == 199 || height == 200) && face.size() == 5 && strncasecmp(face.data(), "ARIAL", 5) == 0;
}

}  // namespace

int32_t setTextFont(LibraryState& s, const void* record) {
  if (record != nullptr) std::memcpy(s.fontRecord.data(), record, s.fontRecord.size());
  return 1;
}

int64_t textWidth(platform::Font& font, std::span<const char32_t> characters) {
  int64_t width = 0;
  platform::CharWidths last;
  for (char32_t c : characters) {
    last = font.widths(c);
    width += font.isOutline() ? int64_t{last.a} + last.b + last.c : last.advance;
  }
  // The overhang of the last glyph stays inside the box.
  if (font.isOutline() && !characters.empty() && last.c < 0) width -= last.c;
  return width;
}

int32_t drawString(LibraryState& s, int32_t x, int32_t y, int32_t intensity, int32_t type,
                   std::string_view text) {
  if (static_cast<uint32_t>(type) > 3) return 0;
  const int32_t height = platform::readRecordInt(s.fontRecord, platform::font_record::kHeight);
  std::vector<char32_t> characters = textCharacters(text, textState(s).codePage);

  // Without a height nothing can be drawn, so no font is made; the checks below still run.
  platform::Font* font = height > 0 && !characters.empty() ? currentFont(s) : nullptr;
  const int64_t width = font != nullptr ? textWidth(*font, characters) : 0;

  // The lines are cut to the format the box is placed by.
  const std::optional<MemoryFormat> read = eightBitFormat(s, RegisterOrder::PrecisionFirst);
  if (!read) return 1;
  const MemoryFormat format = *read;
  // No clipping at the left or top: such a position is refused as a whole.
  if (x < 0 || y < 0 || x >= kPositionLimit || y >= kPositionLimit || width < 0 || height < 0) {
    s.fail(ErrOutsideFrame);
    return 1;
  }
  // Cut at the right edge and at the last line; a box starting below the last line draws nothing.
  const auto w = static_cast<int32_t>(std::min<int64_t>(width, kFrameWidth - x));
  const int32_t h = std::min(height, lineCount(format) - y);
  if (w <= 0 || h <= 0 || font == nullptr) return 1;
  if (!requireFrame(s)) return 1;

  // Only the part of the box that reaches the frame is rendered: at most one frame's worth.
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), kWhite);
  platform::GreyBitmap box{pixels.data(), w, h, w};
  font->draw(characters, box);
  if (clearsBottomRows(s.fontRecord, height))
    for (int32_t row = height - 2; row < height; ++row)
      if (row < h) std::memset(pixels.data() + static_cast<size_t>(row) * w, kWhite, static_cast<size_t>(w));

  mergeTextBox(s, format, box, x, y, static_cast<uint8_t>(intensity), static_cast<TextRule>(type));
  return 1;
}

int32_t drawCharacter(LibraryState& s, int32_t x, int32_t y, int32_t intensity, int32_t type, int32_t code) {
  std::string text = characterCodeText(code, textState(s).codePage);
  drawString(s, x, y, intensity, type, text);
  return 1;
}

}  // namespace tessel

// Text drawing's state beside the font record: the rasteriser, the code page its texts are in,
// and the font made from the record last drawn with, kept while the record stays the same.
#pragma once

#include <memory>

#include "lib/core/library_state.h"
#include "platform/code_page.h"
#include "platform/font_rasterizer.h"
#include "platform/font_record.h"

namespace tessel {

struct TextState {
  // Null until first needed: then the system's rasteriser is loaded.
  platform::FontRasterizer* rasterizer = nullptr;
  platform::CodePage codePage = platform::userCodePage();
  std::unique_ptr<platform::Font> font;
  platform::FontRecordBytes fontMadeFrom{};
  bool fontTried = false;  // `font` belongs to `fontMadeFrom` (null: no face could be made)
};

// The state's text state, made on the first call.
TextState& textState(LibraryState& s);

// The font of the state's record, made anew only when the record differs from the last one;
// null when no rasteriser or face is available.
platform::Font* currentFont(LibraryState& s);

// What the record asks of the rasteriser, the face name converted from the code page.
platform::FontRequest fontRequestOf(const platform::FontRecordBytes& record, platform::CodePage page);

}  // namespace tessel

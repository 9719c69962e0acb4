// Text drawing: the font record, strings and single characters into frame memory.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "lib/core/library_state.h"
#include "platform/font_rasterizer.h"

namespace tessel {

// Copies the 60-byte record into the library's font record. Returns 1.
int32_t setTextFont(LibraryState& s, const void* record);

// Draws the string with its box's top-left corner at (x, y). Returns 0 for a type outside 0..3
// (nothing drawn, error code untouched), else 1; a refusal leaves ErrTenBitMode or ErrOutsideFrame
// (also when a box that reaches the frame has no window to go to).
int32_t drawString(LibraryState& s, int32_t x, int32_t y, int32_t intensity, int32_t type,
                   std::string_view text);

// Draws the character of a single-byte or JIS X 0208 code as drawString does. Returns 1.
int32_t drawCharacter(LibraryState& s, int32_t x, int32_t y, int32_t intensity, int32_t type, int32_t code);

// The width of the text box: A + B + C of every character, and the overhang of the last one,
// for outline fonts; the advances for the others.
int64_t textWidth(platform::Font& font, std::span<const char32_t> characters);

}  // namespace tessel

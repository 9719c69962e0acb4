// Text as characters: the walk of a string in the code page (a lead byte joins the byte after
// it), each character as its Unicode value, and the string chdsp draws for a character code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

namespace tessel {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The characters of `text` in order; a byte sequence the code page cannot read becomes U+FFFD.
std::vector<char32_t> textCharacters(std::string_view text, platform::CodePage page);

// The Shift-JIS code of a JIS X 0208 code (first byte in bits 8-15, second in bits 0-7);
// 0 when either byte lies outside 0x21..0x7E.
uint16_t jisToShiftJis(int32_t code);

// The string drawn for a character code: below 256 the single byte; otherwise a JIS X 0208
// code, converted to Shift-JIS on code page 932 and to the UTF-8 of its character on UTF-8.
// A code that converts to nothing gives the empty string.
std::string characterCodeText(int32_t code, platform::CodePage page);

}  // namespace tessel

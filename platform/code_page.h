// The kit's code page: Shift-JIS (CP932) under a Shift-JIS locale, UTF-8 otherwise. Everything the
// programs print and every text the library takes is in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel::platform {

enum class CodePage { Utf8, Cp932 };

// From LC_ALL, else LC_CTYPE, else LANG, read without calling setlocale: a codeset of
// SJIS / Shift_JIS / CP932 (any case, with or without separators) selects CP932.
CodePage userCodePage();
CodePage codePageOfLocale(std::string_view locale);

// True when `byte` starts a two-byte character of the code page. UTF-8 has no two-byte pairs in
// this sense: its characters are walked by their own length (see characterLength).
bool isLeadByte(CodePage page, uint8_t byte);

// Bytes of the character that starts at text[0] (1 for a stray or truncated byte; never past the end).
size_t characterLength(CodePage page, std::string_view text);

// Bytes of the longest start of `text` that holds only whole characters and at most `maxBytes`
// bytes: where a text is cut to fit a buffer without splitting a character.
size_t fittingLength(CodePage page, std::string_view text, size_t maxBytes);

// Converts UTF-8 text (the catalogue's source form) into the code page; characters that the
// code page cannot hold become '?'.
std::string fromUtf8(std::string_view utf8, CodePage page);
// Converts text in the code page to UTF-8; undecodable bytes become U+FFFD.
std::string toUtf8(std::string_view text, CodePage page);

}  // namespace tessel::platform

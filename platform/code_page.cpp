// Code page choice and conversion through iconv's CP932 (which keeps 0x5C and 0x7E as ASCII and
// knows the full-width characters such as － and ～ that the kit's texts use).
#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>

#include "platform/ascii.h"

namespace tessel::platform {
namespace {

std::string normalised(std::string_view codeset) {
  std::string out;
  for (char c : codeset)
    if (isAsciiLetterOrDigit(c)) out += asciiLower(c);
  return out;
}

std::string convert(std::string_view text, const char* to, const char* from, std::string_view replacement) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out;
  out.reserve(text.size() * 2);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // An unconvertible or broken sequence: replace one byte (or one UTF-8 character) and go on.
      size_t skip = 1;
      if (std::string_view(from) == "UTF-8")
        skip = characterLength(CodePage::Utf8, std::string_view(in, inLeft));
      out += replacement;
      in += skip;
      inLeft -= skip;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

size_t fittingLength(CodePage page, std::string_view text, size_t maxBytes) {
  size_t fits = 0;
  while (fits < text.size()) {
    size_t next = fits + characterLength(page, text.substr(fits));
    if (next > maxBytes) break;
    fits = next;
  }
  return fits;
}

CodePage codePageOfLocale(std::string_view locale) {
  size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return CodePage::Utf8;
  std::string_view codeset = locale.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string name = normalised(codeset);
  if (name == "sjis" || name == "shiftjis" || name == "cp932" || name == "windows31j") return CodePage::Cp932;
  return CodePage::Utf8;
}

CodePage userCodePage() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return codePageOfLocale(value);
  }
  return CodePage::Utf8;
}

bool isLeadByte(CodePage page, uint8_t byte) {
  return page == CodePage::Cp932 && ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

size_t characterLength(CodePage page, std::string_view text) {
  if (text.empty()) return 0;
  auto first = static_cast<uint8_t>(text[0]);
  if (page == CodePage::Cp932) return isLeadByte(page, first) && text.size() >= 2 && text[1] != '\0' ? 2 : 1;
  size_t length = first < 0x80           ? 1
                  : (first >> 5) == 0x6  ? 2
                  : (first >> 4) == 0xE  ? 3
                  : (first >> 3) == 0x1E ? 4
                                         : 1;
  if (length > text.size()) return 1;
  for (size_t i = 1; i < length; ++i)
    if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) return 1;
  return length;
}

std::string fromUtf8(std::string_view utf8, CodePage page) {
  if (page == CodePage::Utf8) return std::string(utf8);
  return convert(utf8, "CP932", "UTF-8", "?");
}

std::string toUtf8(std::string_view text, CodePage page) {
  if (page == CodePage::Utf8) return std::string(text);
  return convert(text, "UTF-8", "CP932", "\xEF\xBF\xBD");
}

}  // namespace tessel::platform

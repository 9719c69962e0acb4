// Text walk and character codes, through iconv for the Japanese code pages.
#include "lib/draw/text_walk.h"

#include <iconv.h>

#include <cstring>

namespace tessel {
namespace {

// One character of `from` (a code iconv knows) as its Unicode value, U+FFFD when it has none.
// The descriptors are opened once and kept, as text drawing is single-threaded.
char32_t decodeOne(std::string_view bytes, const char* from) {
  // Both descriptors are opened on the first call and kept. A failed open leaves (iconv_t)-1,
  // which the next check turns into U+FFFD.
  static iconv_t fromCp932 = iconv_open("UTF-32LE", "CP932");
  static iconv_t fromEucJp = iconv_open("UTF-32LE", "EUC-JP");
  iconv_t cd = std::strcmp(from, "CP932") == 0 ? fromCp932 : fromEucJp;
  if (cd == reinterpret_cast<iconv_t>(-1)) return kReplacementCharacter;
  // Clears any conversion state left in the shared descriptor by an earlier call before this
  // character is converted.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  uint8_t out[8];
  char* outPtr = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof out;
  // Success needs all input consumed and exactly four output bytes, which is one UTF-32 character.
  // Input that would yield two characters fills eight bytes and is refused.
  if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
      sizeof out - outLeft != 4)
    return kReplacementCharacter;
  // UTF-32LE puts the low byte first, so output 42 30 00 00 gives U+3042.
  return char32_t{out[0]} | char32_t{out[1]} << 8 | char32_t{out[2]} << 16 | char32_t{out[3]} << 24;
}

// The byte count from characterLength picks the form. For example, E3 81 82 gives 3<<12 | 1<<6 | 2
// = U+3042, and a lone byte of 0x80 or more gives U+FFFD.
char32_t decodeUtf8(std::string_view c) {
  auto byte = [&](size_t i) { return static_cast<char32_t>(static_cast<uint8_t>(c[i])); };
  switch (c.size()) {
    case 1:
      return byte(0) < 0x80 ? byte(0) : kReplacementCharacter;
    case 2:
      return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
  }
}

// This is the inverse of decodeUtf8, so U+3042 becomes E3 81 82.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isJisByte(uint32_t b) { return b >= 0x21 && b <= 0x7E; }

}  // namespace

// Each step takes characterLength bytes. Bytes below 0x80 pass through as they are, CP932 goes
// through iconv, and any other page is read as UTF-8.
std::vector<char32_t> textCharacters(std::string_view text, platform::CodePage page) {
  std::vector<char32_t> characters;
  while (!text.empty()) {
    size_t length = platform::characterLength(page, text);
    std::string_view c = text.substr(0, length);
    auto first = static_cast<uint8_t>(c[0]);
    if (first < 0x80)
      characters.push_back(first);
    else if (page == platform::CodePage::Cp932)
      characters.push_back(decodeOne(c, "CP932"));
    else
      characters.push_back(decodeUtf8(c));
    text.remove_prefix(length);
  }
  return characters;
}

uint16_t jisToShiftJis(int32_t code) {
  uint32_t j1 = static_cast<uint32_t>(code) >> 8 & 0xFF;
  uint32_t j2 = static_cast<uint32_t>(code) & 0xFF;
  if (!isJisByte(j1) || !isJisByte(j2)) return 0;
  // For example, JIS 0x2422 gives lead (3/2) + 0x81 = 0x82, and since j1 is even, trail 0x22 +
  // 0x7E = 0xA0, so the result is 0x82A0. Leads above 0x9F skip 0xA0..0xDF.
  uint32_t lead = (j1 - 0x21) / 2 + 0x81;
  if (lead > 0x9F) lead += 0x40;
  // For odd j1, trails run 0x40..0x7E and then 0x80..0x9E, skipping 0x7F; for even j1 they run
  // 0x9F..0xFC.
  uint32_t trail = (j1 & 1) ? (j2 <= 0x5F ? j2 + 0x1F : j2 + 0x20) : j2 + 0x7E;
  return static_cast<uint16_t>(lead << 8 | trail);
}

std::string characterCodeText(int32_t code, platform::CodePage page) {
  // Negative codes also land here and keep only their low byte. A zero byte gives the empty string
  // because the text is drawn as a string.
  if (code < 256) {
    char single = static_cast<char>(code & 0xFF);
    return single == '\0' ? std::string() : std::string(1, single);
  }
  if (page == platform::CodePage::Cp932) {
    uint16_t sjis = jisToShiftJis(code);
    // Drawn as a string: a zero lead byte ends it at once.
    if ((sjis >> 8) == 0) return std::string();
    std::string text(1, static_cast<char>(sjis >> 8));
    if ((sjis & 0xFF) != 0) text += static_cast<char>(sjis & 0xFF);
    return text;
  }
  // UTF-8: the character the JIS X 0208 code stands for. Its EUC-JP form is the two JIS bytes
  // with their top bits set.
  uint32_t j1 = static_cast<uint32_t>(code) >> 8 & 0xFF;
  uint32_t j2 = static_cast<uint32_t>(code) & 0xFF;
  if (!isJisByte(j1) || !isJisByte(j2)) return std::string();
  // For example, 0x2422 becomes A4 A2.
  const char euc[2] = {static_cast<char>(j1 | 0x80), static_cast<char>(j2 | 0x80)};
  char32_t character = decodeOne(std::string_view(euc, 2), "EUC-JP");
  // A code that EUC-JP does not map yields no text, so nothing is drawn.
  if (character == kReplacementCharacter) return std::string();
  std::string text;
  appendUtf8(text, character);
  return text;
}

}  // namespace tessel

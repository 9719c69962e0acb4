// letterdemo without a toolkit: the dialog's values, the font record, the palette, the binding
// messages, and drawing and clearing on a simulated board, compared with grabletter's drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "apps/letterdemo/letter_board.h"
#include "apps/letterdemo/text_settings.h"
#include "apps/letterdemo/texts.h"
#include "board/board_facts.h"
#include "tests/support/sim_fixture.h"
#include "tests/tools/run_program.h"

namespace tessel::apps::letterdemo {
namespace {

using platform::CodePage;
using tools::DriverAnswer;

const tools::MessageCatalogue kCatalogue(kTexts);

TEST(TextSettings, TheDialogOpensWithTheDefaults) {
  for (CodePage page : {CodePage::Utf8, CodePage::Cp932}) {
    TextSettings defaults = defaultSettings(kCatalogue, page);
    EXPECT_EQ(fieldsOf(defaults, page),
              (DialogFields{"Welcome to Tessel", "50", "50", "ＭＳ Ｐ明朝", "50", true}));
    EXPECT_EQ(defaults.faceName, platform::fromUtf8("ＭＳ Ｐ明朝", page));
  }
}

TEST(TextSettings, FieldsAsTheDialogReadsThem) {
  const std::pair<const char*, uint32_t> numbers[] = {
      {"50", 50},        {"  7 ", 7}, {"", 0}, {"-5", 0}, {"12ab", 0}, {"4294967295", 4294967295u},
      {"4294967296", 0},
  };
  for (const auto& [field, value] : numbers) EXPECT_EQ(readNumberField(field), value) << field;

  // 26 two-byte characters are 52 bytes in Shift-JIS: 24 fit the 49 bytes the face name holds.
  std::string longFace;
  for (int i = 0; i < 26; ++i) longFace += "明";
  DialogFields fields{std::string(250, 'a'), "10", "20", longFace, "30", false};
  TextSettings sjis = settingsOf(fields, CodePage::Cp932);
  EXPECT_EQ(sjis.text.size(), 199u);
  EXPECT_EQ(sjis.faceName.size(), 48u);
  EXPECT_EQ(platform::toUtf8(sjis.faceName, CodePage::Cp932), longFace.substr(0, 24 * 3));
  TextSettings utf8 = settingsOf(fields, CodePage::Utf8);
  EXPECT_EQ(utf8.faceName.size(), 48u);  // 16 three-byte characters
  EXPECT_EQ(utf8.x, 10u);
  EXPECT_EQ(utf8.y, 20u);
  EXPECT_EQ(utf8.size, 30u);
  EXPECT_FALSE(utf8.italic);
}

TEST(TextSettings, FontRecordCutsTheFaceAtACharacterBoundary) {
  namespace at = platform::font_record;
  TextSettings s;
  s.size = 50;
  s.italic = true;
  // Sixteen two-byte characters are 32 bytes in Shift-JIS; the field holds 31 with its end, so
  // the face keeps fifteen (30 bytes) rather than the lead byte of the sixteenth.
  std::string face;
  for (int i = 0; i < 16; ++i) face += "明";
  s.faceName = platform::fromUtf8(face, CodePage::Cp932);
  platform::FontRecordBytes record = fontRecordOf(s, CodePage::Cp932);
  EXPECT_EQ(platform::readRecordInt(record, at::kHeight), 50);
  EXPECT_EQ(platform::readRecordInt(record, at::kWeight), 400);
  EXPECT_EQ(record[at::kItalic], 1);
  EXPECT_EQ(record[at::kUnderline], 0);
  EXPECT_EQ(record[at::kCharSet], 1);
  EXPECT_EQ(platform::toUtf8(platform::recordFaceName(record), CodePage::Cp932), face.substr(0, 15 * 3));
  for (size_t i = at::kFaceName + 30; i < platform::kFontRecordSize; ++i) EXPECT_EQ(record[i], 0) << i;
  // In UTF-8 the same face keeps ten three-byte characters.
  s.faceName = face;
  EXPECT_EQ(platform::recordFaceName(fontRecordOf(s, CodePage::Utf8)), face.substr(0, 10 * 3));
  for (size_t i : {at::kWidth, at::kEscapement, at::kOrientation})
    EXPECT_EQ(platform::readRecordInt(record, i), 0);
}

TEST(TextSettings, GreyPaletteLevels) {
  EXPECT_EQ(greyLevels(20), (std::vector<uint8_t>{0, 25, 51, 76, 102, 127, 153, 179, 204, 230}));
  std::vector<uint8_t> deep = greyLevels(-1);
  ASSERT_EQ(deep.size(), 256u);
  EXPECT_EQ(deep.front(), 0);
  EXPECT_EQ(deep[128], 127);
  EXPECT_EQ(deep.back(), 254);
}

TEST(LetterBoardBinding, EachFailureHasItsMessage) {
  using A = DriverAnswer;
  EXPECT_EQ(bindingMessage(false, A::Refused, A::Refused), text::kDriverError);
  EXPECT_EQ(bindingMessage(true, A::Refused, A::Value), text::kPageFailed);
  EXPECT_EQ(bindingMessage(true, A::NoBoard, A::Value), text::kNoBoard);
  EXPECT_EQ(bindingMessage(true, A::Value, A::Refused), text::kDriverError);
  EXPECT_EQ(bindingMessage(true, A::Value, A::NoBoard), text::kNoBoard);
  EXPECT_EQ(bindingMessage(true, A::Value, A::Value), 0);
}

// Board 0 of a fresh simulated machine, bound as the window binds it.
class LetterBoardTest : public ::testing::Test {
 protected:
  LetterBoardTest() : page_(platform::userCodePage()) {
    std::memset(store_.frame(), 200, board::kWindowSize);
    EXPECT_EQ(board_.bind(), 0);
  }
  ~LetterBoardTest() override { board_.release(); }
  std::vector<uint8_t> memory() { return {store_.frame(), store_.frame() + board::kWindowSize}; }

  test::SimStore store_;
  CodePage page_;
  LetterBoard board_;
};

TEST_F(LetterBoardTest, OkSwitchesTo8BitMixAndDrawsAsGrabletterDoes) {
  store_.setReg(0, 0x86);  // SeparateFrame, continuous capture bit
  store_.setReg(1, 0x52);  // camera, 10-bit precision, access page 2
  TextSettings settings = defaultSettings(kCatalogue, page_);
  board_.draw(settings, page_);
  EXPECT_EQ(store_.reg(0) & 0x7F, 0x50);  // bit 7 reads as the field toggle
  EXPECT_EQ(store_.reg(1), 0xC2);
  std::vector<uint8_t> drawn = memory();
  // Only page 2 changed, inside the text box at (50, 50) with 50 lines.
  size_t changed = 0;
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (drawn[i] == 200) continue;
    ++changed;
    ASSERT_EQ(drawn[i], 200 ^ 255) << i;
    size_t offset = i - 0x100000, line = offset / 1024, column = offset % 1024;
    ASSERT_TRUE(i >= 0x100000 && line >= 50 && line < 100 && column >= 50 && column < 640) << i;
  }
  EXPECT_GT(changed, 1000u);

  // grabletter with the same face, size, italic and the XOR rule, on a frame that starts alike.
  std::memset(store_.frame(), 200, board::kWindowSize);
  std::string script =
      "height:50\nitalic:1\nfacename:ＭＳ Ｐ明朝\nmode:0\ninten:255\nx:50\ny:50\n"
      "string:Welcome to Tessel\ntextout\n";
  test::ProgramResult r = test::runProgram("grabletter", {{}, platform::fromUtf8(script, page_), {}, ""});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(memory() == drawn);
}

TEST_F(LetterBoardTest, DrawingTwiceRestores) {
  const std::vector<uint8_t> before = memory();
  TextSettings settings = defaultSettings(kCatalogue, page_);
  settings.text = platform::fromUtf8("文字表示 twice", page_);
  board_.draw(settings, page_);
  EXPECT_FALSE(memory() == before);
  board_.draw(settings, page_);
  EXPECT_TRUE(memory() == before);
}

TEST_F(LetterBoardTest, ClearZeroesExactlyTheAccessPage) {
  store_.setReg(1, 0x92);  // 10-bit precision, access page 2: the whole page all the same
  store_.setReg(0, 0x06);
  board_.clearPage();
  const std::vector<uint8_t> after = memory();
  for (size_t i = 0; i < after.size(); ++i) {
    bool inPage = i >= 0x100000 && i <= 0x17FFFF;
    ASSERT_EQ(after[i], inPage ? 0 : 200) << i;
  }
}

}  // namespace
}  // namespace tessel::apps::letterdemo

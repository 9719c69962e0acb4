// What the windowed programs share, without a toolkit: the version shown, message composition
// and the scope in which copies meet.
#include <gtest/gtest.h>

#include <cstdlib>

#include "apps/common/app_scope.h"
#include "apps/common/program.h"
#include "apps/common/version_number.h"

namespace tessel::apps {
namespace {

TEST(VersionNumber, MajorAndMinorOfTheProductVersion) {
  const std::pair<const char*, const char*> cases[] = {
      {"3, 0, 3, 0", "3.0"}, {"1, 5, 0, 1", "1.5"}, {" 2 ,7", "2.7"}, {"4", "4.0"},
      {"4.1", "4.0"},        {"v1, 2", "0.0"},      {"", "0.0"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(versionNumber(text), shown) << text;
}

constexpr tools::CatalogueEntry kTexts[] = {{4, "システム環境"}, {9, "%sが呼べません。"}, {10, "二行\n目"}};

std::optional<MessageTexts> compose(const Program& program, int caption, int text, ...) {
  va_list arguments;
  va_start(arguments, text);
  std::optional<MessageTexts> message = composeMessage(program, caption, text, arguments);
  va_end(arguments);
  return message;
}

TEST(Message, CaptionTextAndTheLineOnStandardError) {
  Program program({.fileDescription = "文字表示ｻﾝﾌﾟﾙ", .internalName = "letterdemo"},
                  tools::MessageCatalogue(kTexts));
  std::optional<MessageTexts> driver = compose(program, 4, 9, "TSDEV.SYS");
  ASSERT_TRUE(driver);
  EXPECT_EQ(driver->caption, "システム環境");
  EXPECT_EQ(driver->text, "TSDEV.SYSが呼べません。");
  std::optional<MessageTexts> own = compose(program, 0, 10);
  ASSERT_TRUE(own);
  EXPECT_EQ(messageLine(*own), "文字表示ｻﾝﾌﾟﾙ: 二行\n目\n");
  std::string huge(2000, 'x');
  EXPECT_FALSE(compose(program, 4, 9, huge.c_str()));  // does not fit: nothing is shown
}

TEST(Scope, EachSimulatedMachineIsAScopeOfItsOwn) {
  const char* old = std::getenv("TESSEL_SIM_DIR");
  std::string saved = old != nullptr ? old : "";
  setenv("TESSEL_SIM_DIR", "/tmp/a", 1);
  std::string a = scopeName("grabcontrol");
  setenv("TESSEL_SIM_DIR", "/tmp/b", 1);
  std::string b = scopeName("grabcontrol");
  unsetenv("TESSEL_SIM_DIR");
  std::string plain = scopeName("grabcontrol");
  if (old != nullptr) setenv("TESSEL_SIM_DIR", saved.c_str(), 1);
  EXPECT_NE(a, b);
  EXPECT_EQ(plain, "tessel-grabcontrol-" + std::to_string(geteuid()));
  EXPECT_TRUE(a.starts_with(plain + "-")) << a;
  std::optional<std::string> directory = privateDirectory();
  ASSERT_TRUE(directory);
}

}  // namespace
}  // namespace tessel::apps

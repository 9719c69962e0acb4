// letterdemo's board logic on the PCI backend: it binds through its own driver link, which this
// process's backend serves from a model of the board's sysfs files, draws into resource0 at the
// access page and writes registers 0 and 1 in resource1; a board whose files the user may not open
// is named with the udev rule. The backend is chosen once per process, at its first use: every test
// here works on the same model, pointed at before that.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "apps/letterdemo/letter_board.h"
#include "apps/letterdemo/texts.h"
#include "board/board_facts.h"
#include "platform/backend.h"
#include "tests/pci/sysfs_model.h"

namespace tessel::apps::letterdemo {
namespace {

namespace fs = std::filesystem;
const std::string kBoard = "0000:03:00.0";
const tools::MessageCatalogue kCatalogue(kTexts);

class PciLetterBoard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    model_ = new test::SysfsModel;
    fs::permissions(model_->root(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    setenv("TESSEL_SYSFS", model_->root().c_str(), 1);
    setenv("TESSEL_BACKEND", "pci", 1);
  }
  static void TearDownTestSuite() {
    delete model_;
    model_ = nullptr;
  }
  void SetUp() override {
    dir_ = model_->add({});  // a fresh board: zeros everywhere
    ASSERT_EQ(platform::systemBackend(), platform::Backend::Pci);
  }
  std::vector<uint8_t> page(uint32_t index) const {
    return model_->frame(kBoard, index * board::kPageSize, board::kPageSize);
  }

  static test::SysfsModel* model_;
  std::string dir_;
};

test::SysfsModel* PciLetterBoard::model_ = nullptr;

TEST_F(PciLetterBoard, DrawsIntoResource0AtTheAccessPageAndClearsIt) {
  model_->setPort(kBoard, 1, 0x02);  // access page 2
  LetterBoard board;
  ASSERT_EQ(board.bind(), 0);
  const platform::CodePage codePage = platform::userCodePage();
  board.draw(defaultSettings(kCatalogue, codePage), codePage);
  // Registers 0 and 1 as drawing sets them: 8-bit Mix, frame memory shown, page kept.
  const std::vector<uint8_t> ports = model_->ports(kBoard);
  EXPECT_EQ(ports[0], 0x50);
  EXPECT_EQ(ports[1], 0x82);
  // The text (XOR 255 on zeros) lies in page 2 only, inside its box at (50, 50), 50 lines high.
  size_t drawn = 0;
  const std::vector<uint8_t> two = page(2);
  for (size_t i = 0; i < two.size(); ++i) {
    if (two[i] == 0) continue;
    ++drawn;
    ASSERT_EQ(two[i], 255) << i;
    const size_t line = i / board::kLinePitch, column = i % board::kLinePitch;
    ASSERT_TRUE(line >= 50 && line < 100 && column >= 50 && column < board::kVisiblePixels) << i;
  }
  EXPECT_GT(drawn, 1000u);
  for (uint32_t other : {0u, 1u, 3u})
    EXPECT_EQ(page(other), std::vector<uint8_t>(board::kPageSize, 0)) << other;

  board.clearPage();
  EXPECT_EQ(page(2), std::vector<uint8_t>(board::kPageSize, 0));
  board.release();
}

TEST_F(PciLetterBoard, FilesTheUserMayNotOpenAreNamedWithTheUdevRule) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to bind as a user the files do not belong to";
  fs::permissions(dir_ + "/resource0", fs::perms::owner_read | fs::perms::owner_write);
  const std::string expected = dir_ +
                               "/resource0: permission denied (the udev rule 70-tessel.rules gives the group "
                               "tessel read and write access to the board's files)";
  pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
    LetterBoard board;
    const bool ok = board.bind() == text::kDriverError && board.driverFailure() == expected;
    if (!ok) std::fprintf(stderr, "reason: %s\n", board.driverFailure().c_str());
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become the user nobody here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tessel::apps::letterdemo

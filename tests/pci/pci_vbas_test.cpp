// The curve demo's board library on the PCI backend: ts_vbas, loaded as the demo loads it, selects
// the board through the Tessel library, whose backend this process chose at its first use over a
// model of the board's sysfs files; the demo's points land in resource0, and a board whose files the
// user may not open is named on standard error.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "apps/circle/curve_controls.h"
#include "apps/circle/curve_demo.h"
#include "apps/circle/vbas_library.h"
#include "tests/pci/sysfs_model.h"
#include "tests/support/paths.h"

namespace circle {
namespace {

namespace fs = std::filesystem;
const std::string kBoard = "0000:03:00.0";

class PciVbas : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    model_ = new tessel::test::SysfsModel;
    fs::permissions(model_->root(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    setenv("TESSEL_SYSFS", model_->root().c_str(), 1);
    unsetenv("TESSEL_BACKEND");  // chosen by the board's presence
  }
  static void TearDownTestSuite() {
    delete model_;
    model_ = nullptr;
  }
  void SetUp() override { dir_ = model_->add({}); }

  static tessel::test::SysfsModel* model_;
  std::string dir_;
};

tessel::test::SysfsModel* PciVbas::model_ = nullptr;

// First of the suite: the Tessel library keeps the driver it opened for the process, so the child
// must start from a process that has selected no board yet.
TEST_F(PciVbas, FilesTheUserMayNotOpenAreNamedOnStandardError) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to select the board as a user the files do not belong to";
  fs::permissions(dir_ + "/resource0", fs::perms::owner_read | fs::perms::owner_write);
  const std::string errors = model_->root() + "/errors";
  pid_t child = fork();
  if (child == 0) {
    int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || dup2(err, 2) < 0) _exit(126);
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
    VbasLibrary vbas(tessel::test::libDir());
    _exit(startBoard(vbas) == StartResult::BoardNotSelected ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become the user nobody here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(errors);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text,
            "ts_vbas: " + dir_ +
                "/resource0: permission denied (the udev rule 70-tessel.rules gives the group tessel read "
                "and write access to the board's files)\n");
}

TEST_F(PciVbas, TheDemosPointsLandInResource0) {
  VbasLibrary vbas(tessel::test::libDir());
  ASSERT_EQ(startBoard(vbas), StartResult::Started) << vbas.unavailableReason();
  const std::vector<uint8_t> ports = model_->ports(kBoard);
  EXPECT_EQ(ports[0], 0x50);
  EXPECT_EQ(ports[1], 0x80);
  CurveControls controls;
  controls.restoreStandard();
  const CurveParameters standard = controls.parameters();
  EXPECT_GT(drawCurve(vbas, standard), 0);
  const std::vector<uint8_t> page = model_->frame(kBoard, 0, 0x80000);
  std::set<uint32_t> drawn;
  for (CurvePoint p : lissajousPoints(standard)) drawn.insert(p.x + p.y * 1024u);
  for (uint32_t offset : drawn) ASSERT_EQ(page[offset], 255) << offset;
  EXPECT_EQ(static_cast<size_t>(std::count(page.begin(), page.end(), uint8_t{255})), drawn.size());
}

}  // namespace
}  // namespace circle

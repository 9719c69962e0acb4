// Saves replace the user's file whole: a save that fails or dies half-way leaves the old file,
// permissions and symbolic links stay, and what is no regular file is written in place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "lib/core/lib_error.h"
#include "lib/image/bmp_transfer.h"
#include "lib/image/raw_image.h"
#include "tests/image/image_rig.h"

namespace tessel::test {
namespace {

namespace fs = std::filesystem;

struct Save {
  const char* name;
  std::function<int32_t(LibraryState&, const char*)> run;
  size_t size;  // bytes of a whole file
};

const Save kSaves[] = {
    {"raw", [](LibraryState& s, const char* path) { return storeRawImage(s, path); }, 327680},
    {"bmp", [](LibraryState& s, const char* path) { return saveBmp(s, path, 0, 0, 640, 512); },
     1078 + 327680},
};

std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A directory of its own for the files of one case.
std::string freshDirectory(ImageRig& rig, const char* name) {
  const std::string directory = rig.path(name);
  fs::create_directory(directory);
  return directory;
}

TEST(FileReplacement, FailedSaveKeepsTheOldFileAndLeavesNothingBeside) {
  for (const Save& save : kSaves) {
    SCOPED_TRACE(save.name);
    ImageRig rig;
    const std::string directory = freshDirectory(rig, "failed");
    const std::string path = directory + "/picture";
    const std::vector<uint8_t> old(5000, 0x5A);
    writeFileBytes(path, old);
    rig.fillWindow(1);
    rig.files().writeBudget = 200000;  // the disk fills half-way
    EXPECT_EQ(save.run(rig.state(), path.c_str()), 0);
    EXPECT_EQ(rig.state().lastError, ErrFileWrite);
    EXPECT_EQ(readFileBytes(path), old);
    EXPECT_EQ(namesIn(directory), std::vector<std::string>{"picture"});
  }
}

// The process dies in the middle of writing: the old file is still there, whole.
TEST(FileReplacement, SaveKilledHalfWayKeepsTheOldFile) {
  for (const Save& save : kSaves) {
    SCOPED_TRACE(save.name);
    ImageRig rig;
    const std::string path = rig.path("picture");
    const std::vector<uint8_t> old(5000, 0xA5);
    writeFileBytes(path, old);
    rig.fillWindow(2);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rig.files().writeBudget = 200000;
      rig.files().killWhenFull = true;
      save.run(rig.state(), path.c_str());
      _exit(0);  // not reached: the save is killed
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed";
    EXPECT_EQ(readFileBytes(path), old);
  }
}

TEST(FileReplacement, KeepsPermissionsAndSymbolicLinks) {
  for (const Save& save : kSaves) {
    SCOPED_TRACE(save.name);
    ImageRig rig;
    rig.fillWindow(3);
    const std::string directory = freshDirectory(rig, "links");
    const std::string target = directory + "/target", link = directory + "/link";
    writeFileBytes(target, std::vector<uint8_t>(10, 1));
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    fs::create_symlink("target", link);  // relative, from the link's directory

    ASSERT_EQ(save.run(rig.state(), link.c_str()), 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "target");
    EXPECT_EQ(readFileBytes(target).size(), save.size);
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(namesIn(directory), (std::vector<std::string>{"link", "target"}));

    // A link to a file that does not exist yet makes that file.
    fs::create_symlink(directory + "/later", directory + "/dangling");
    ASSERT_EQ(save.run(rig.state(), (directory + "/dangling").c_str()), 1);
    EXPECT_TRUE(fs::is_symlink(directory + "/dangling"));
    EXPECT_EQ(readFileBytes(directory + "/later").size(), save.size);
  }
}

TEST(FileReplacement, NewFileTakesTheUmask) {
  ImageRig rig;
  const mode_t old = umask(027);
  const std::string path = rig.path("new.raw");
  EXPECT_EQ(storeRawImage(rig.state(), path.c_str()), 1);
  umask(old);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A device is written where it is: nothing may be renamed over it.
TEST(FileReplacement, DeviceIsWrittenInPlace) {
  for (const Save& save : kSaves) {
    SCOPED_TRACE(save.name);
    ImageRig rig;
    EXPECT_EQ(save.run(rig.state(), "/dev/null"), 1);
    struct stat info {};
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
  }
}

TEST(FileReplacement, WriteProtectedFileStaysAsItWas) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  ImageRig rig;
  const std::string path = rig.path("protected.raw");
  const std::vector<uint8_t> old(100, 7);
  writeFileBytes(path, old);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(storeRawImage(rig.state(), path.c_str()), 0);
  EXPECT_EQ(rig.state().lastError, ErrFileOpen);
  EXPECT_EQ(readFileBytes(path), old);
}

}  // namespace
}  // namespace tessel::test

// The store on a filesystem too small for it: refused when it is made, with nothing left behind,
// rather than a program killed by SIGBUS at its first write to frame memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/sim_fixture.h"
#include "tests/tools/run_program.h"

namespace tessel::test {
namespace {

namespace fs = std::filesystem;

bool writeFile(const char* path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  file.flush();
  return file.good();
}

// Gives this process mounts of its own, so that nothing it mounts is seen outside or outlives
// it: as root, a mount namespace; otherwise a user namespace that maps this user to root in it.
// Empty on success, else why not.
std::string privateMounts() {
  if (unshare(CLONE_NEWNS) != 0) {
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return std::string("no mount namespace can be made: ") + std::strerror(errno);
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
      return "the user namespace cannot map this user";
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("mounts cannot be made private: ") + std::strerror(errno);
  return "";
}

class SmallFilesystem : public ::testing::Test {
 protected:
  // A tmpfs of `megabytes` as the store's directory.
  void mountTmpfs(int megabytes) {
    std::string why = privateMounts();
    if (!why.empty()) GTEST_SKIP() << "cannot mount a small filesystem: " << why;
    dir_ = base_.dir() + "/small";
    ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
    std::string options = "size=" + std::to_string(megabytes) + "m,mode=0700";
    if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) != 0)
      GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    mounted_ = true;
    setenv("TESSEL_SIM_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  // The store's files in the directory, temporary ones included; the lock is not one.
  std::vector<std::string> storeFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename() != "lock") files.push_back(entry.path().filename().string());
    return files;
  }
  ProgramResult init(std::vector<std::string> options) {
    ProgramRun run;
    run.arguments = {"init"};
    run.arguments.insert(run.arguments.end(), options.begin(), options.end());
    return runProgram("tesselsim", run);
  }

  SimStore base_;
  std::string dir_;
  bool mounted_ = false;
};

TEST_F(SmallFilesystem, AStoreThatDoesNotFitIsRefusedAndNothingIsLeft) {
  mountTmpfs(1);
  if (IsSkipped() || HasFatalFailure()) return;
  ProgramResult result = init({});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors.find("tesselsim: the simulated board's store does not fit in " + dir_ +
                               ": 1 board needs 2065 KiB, the filesystem has "),
            std::string::npos)
      << result.errors;
  EXPECT_EQ(storeFiles(), std::vector<std::string>{});

  // A program's first open makes the default store: refused the same way.
  std::string error;
  EXPECT_FALSE(sim::Machine::open(dir_, error));
  EXPECT_NE(error.find("does not fit in " + dir_), std::string::npos) << error;
  EXPECT_EQ(storeFiles(), std::vector<std::string>{});
}

TEST_F(SmallFilesystem, BoardsMadeBeforeTheOneThatDidNotFitAreRemoved) {
  mountTmpfs(3);
  if (IsSkipped() || HasFatalFailure()) return;
  ProgramResult two = init({"--boards", "2"});
  EXPECT_EQ(two.status, 1);
  EXPECT_NE(two.errors.find("2 boards need 4129 KiB"), std::string::npos) << two.errors;
  EXPECT_EQ(storeFiles(), std::vector<std::string>{});

  // One board fits, allocated in full, and again in place of itself.
  for (int round = 0; round < 2; ++round) {
    ProgramResult one = init({});
    ASSERT_EQ(one.status, 0) << one.errors;
  }
  struct stat info {};
  ASSERT_EQ(stat((dir_ + "/board0").c_str(), &info), 0);
  EXPECT_GE(static_cast<uint64_t>(info.st_blocks) * 512, sim::kBoardFileSize) << "no holes";
  std::string error;
  auto machine = sim::Machine::open(dir_, error);
  ASSERT_TRUE(machine) << error;
  std::memset(machine->board(0).frameMemory(), 0x5A, board::kWindowSize);  // no SIGBUS
  EXPECT_EQ(machine->board(0).frameMemory()[board::kWindowSize - 1], 0x5A);
}

}  // namespace
}  // namespace tessel::test

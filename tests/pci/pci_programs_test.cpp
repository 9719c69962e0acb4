// The programs on the PCI backend, run as a user runs them with TESSEL_SYSFS pointing at a model of
// the boards' sysfs files: the console tools draw into resource0 and store from it on both platform
// paths, tesselctl says which backend serves the board and shows the BARs' addresses, tesselsim
// says that a real board is present, the simulated board stays the default without one, and files
// the user may not open are named with the udev rule instead of "no board".
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "lib/core/frame_layout.h"
#include "tests/pci/sysfs_model.h"
#include "tests/tools/run_program.h"

namespace tessel::test {
namespace {

namespace fs = std::filesystem;
using Environment = std::vector<std::pair<std::string, std::string>>;

const std::string kBoard = "0000:03:00.0";

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PciPrograms : public ::testing::Test {
 protected:
  PciPrograms() {
    std::string pattern = (fs::temp_directory_path() / "tessel-pci-work-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) work_ = pattern;
    // Whoever the program runs as must reach the model, as anyone reaches /sys.
    fs::permissions(model_.root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
  }
  ~PciPrograms() override {
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }

  // The programs' environment: the model as sysfs, and a simulated board's store that must never
  // come to be while a real board serves.
  Environment environment(Environment more = {}) const {
    Environment env = {{"LC_ALL", "C.UTF-8"}, {"TESSEL_SYSFS", model_.root()}, {"TESSEL_SIM_DIR", simDir()}};
    env.insert(env.end(), more.begin(), more.end());
    return env;
  }
  ProgramResult run(const std::string& program, std::vector<std::string> args, std::string input = "",
                    Environment more = {}) {
    return runProgram(program, {std::move(args), std::move(input), environment(std::move(more)), work_});
  }
  std::string simDir() const { return work_ + "/sim"; }
  uint8_t pixel(int32_t x, int32_t y) const {
    return model_.frame(kBoard, pixelOffset(MemoryFormat::Mix, false, x, y), 1).at(0);
  }

  SysfsModel model_;
  std::string work_;
};

TEST_F(PciPrograms, ConsoleToolsDrawAndStoreThroughTheBoardsFilesOnBothPaths) {
  model_.add({});
  for (const char* platform : {"nt", "9x"}) {
    SCOPED_TRACE(platform);
    const Environment path = {{"TESSEL_PLATFORM", platform}};
    ProgramResult paint = run("grabpaint", {}, "x:10\ny:20\nw:30\nh:4\ni:200\nm:2\nfill\n", path);
    ASSERT_EQ(paint.status, 0) << paint.output << paint.errors;
    EXPECT_EQ(pixel(10, 20), 200);
    EXPECT_EQ(pixel(39, 23), 200);
    EXPECT_EQ(pixel(40, 23), 0);
    EXPECT_EQ(pixel(10, 24), 0);
    // Binding normalised registers 0 and 1 in resource1: capture stopped, frame memory shown.
    const std::vector<uint8_t> ports = model_.ports(kBoard);
    EXPECT_EQ(ports[0], 0x50);
    EXPECT_EQ(ports[1], 0x80);

    ProgramResult store = run("grabstore", {"frame.raw"}, "", path);
    ASSERT_EQ(store.status, 0) << store.output << store.errors;
    const std::string raw = readWhole(work_ + "/frame.raw");
    ASSERT_EQ(raw.size(), 640u * 512u);
    EXPECT_EQ(static_cast<uint8_t>(raw[20 * 640 + 10]), 200);
    EXPECT_EQ(static_cast<uint8_t>(raw[20 * 640 + 9]), 0);
    fs::remove(work_ + "/frame.raw");
    ASSERT_EQ(run("grabpaint", {}, "x:10\ny:20\nw:30\nh:4\ni:0\nm:2\nfill\n", path).status, 0);
  }
  EXPECT_FALSE(fs::exists(simDir())) << "the simulated board was used beside the real one";
}

TEST_F(PciPrograms, TesselctlStatusNamesTheBackendAndTheBarsAddresses) {
  model_.add({.revision = 4});
  for (const char* platform : {"nt", "9x"}) {
    SCOPED_TRACE(platform);
    ProgramResult json = run("tesselctl", {"status", "--json"}, "", {{"TESSEL_PLATFORM", platform}});
    ASSERT_EQ(json.status, 0) << json.errors;
    for (const char* member : {"\"backend\": \"pci\"", "\"physical_base\": \"F4000000\"",
                               "\"io_base\": \"D000\"", "\"revision\": 4"})
      EXPECT_NE(json.output.find(member), std::string::npos) << member << "\n" << json.output;
  }
  ProgramResult text = run("tesselctl", {"status"});
  ASSERT_EQ(text.status, 0) << text.errors;
  EXPECT_NE(text.output.find("backend              pci (a real board, through sysfs)\n"), std::string::npos)
      << text.output;
  EXPECT_NE(text.output.find("physical base        F4000000\n"), std::string::npos) << text.output;
  EXPECT_FALSE(fs::exists(simDir()));
}

// resource1 is a plain file here: the busy bit a capture sets is never cleared by a board, so the
// capture ends in the bounded wait's failure, not in a hang.
TEST_F(PciPrograms, ACaptureOnAFileOfRegistersEndsInTheBoundedWait) {
  model_.add({});
  ProgramResult capture = run("tesselctl", {"capture"});
  EXPECT_EQ(capture.status, 1);
  EXPECT_NE(capture.errors.find("did not end the capture"), std::string::npos) << capture.errors;
  EXPECT_EQ(model_.ports(kBoard)[0] & 0x01, 0x01) << "the capture was started in resource1";
}

TEST_F(PciPrograms, TheBackendIsForcedOrChosenByTheBoardsPresence) {
  // Only other devices, one of the board's vendor: the simulated board serves.
  model_.add({.address = "0000:01:00.0", .vendorId = 0x10EC, .deviceId = 0x8168});
  model_.add({.address = "0000:01:01.0", .deviceId = 0x0A5D});
  ProgramResult sim = run("tesselctl", {"status", "--json"});
  ASSERT_EQ(sim.status, 0) << sim.errors;
  EXPECT_NE(sim.output.find("\"backend\": \"sim\""), std::string::npos) << sim.output;
  ProgramResult none = run("tesselctl", {"status"}, "", {{"TESSEL_BACKEND", "pci"}});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.errors, "tesselctl: there is no board 0\n");

  model_.add({});
  ProgramResult forced = run("tesselctl", {"status", "--json"}, "", {{"TESSEL_BACKEND", "sim"}});
  ASSERT_EQ(forced.status, 0) << forced.errors;
  EXPECT_NE(forced.output.find("\"backend\": \"sim\""), std::string::npos) << forced.output;

  ProgramResult simStatus = run("tesselsim", {"status"});
  ASSERT_EQ(simStatus.status, 0) << simStatus.errors;
  EXPECT_TRUE(
      simStatus.output.starts_with("real board: " + kBoard + " under " + model_.root() +
                                   "/bus/pci/devices\n  the kit's programs use it, not this simulated "
                                   "board (TESSEL_BACKEND=sim keeps them here)\n"))
      << simStatus.output;
  ProgramResult kept = run("tesselsim", {"status"}, "", {{"TESSEL_BACKEND", "sim"}});
  EXPECT_NE(kept.output.find("\n  TESSEL_BACKEND=sim keeps the kit's programs on this simulated board\n"),
            std::string::npos)
      << kept.output;
}

// Runs a program of the build as the user nobody (root opens every file), with the programs'
// environment; standard input is empty.
ProgramResult runAsNobody(const std::string& program, const std::vector<std::string>& args,
                          const Environment& env, const std::string& work) {
  ProgramResult result;
  const std::string outPath = work + "/nobody.out", errPath = work + "/nobody.err";
  int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const std::string path = programPath(program);
  pid_t child = fork();
  if (child == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir("/") != 0) _exit(126);
    for (const auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  ::close(out);
  ::close(err);
  // A program that hangs must not hang the suite.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  result.status = done != 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.output = readWhole(outPath);
  result.errors = readWhole(errPath);
  return result;
}

TEST_F(PciPrograms, FilesTheUserMayNotOpenAreNamedInsteadOfNoBoard) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the programs as a user the files do not belong to";
  const std::string dir = model_.add({});
  // As the kernel makes them without the rule: resource0 and resource1 are root's alone.
  for (const char* file : {"resource0", "resource1"})
    fs::permissions(dir + "/" + file, fs::perms::owner_read | fs::perms::owner_write);
  const std::string why =
      dir +
      "/resource0: permission denied (the udev rule 70-tessel.rules gives the group tessel "
      "read and write access to the board's files)";

  ProgramResult paint = runAsNobody("grabpaint", {}, environment(), work_);
  if (paint.status == 77) GTEST_SKIP() << "cannot become the user nobody here";
  EXPECT_EQ(paint.status, 1);
  // The tool's own message stays as it is on standard output; why is on standard error.
  EXPECT_EQ(paint.output, "システム環境: TSDEV.SYSが呼べません。\nシステム環境: メモリが確保できません。\n");
  EXPECT_EQ(paint.errors, "grabpaint: " + why + "\n");

  ProgramResult ctl = runAsNobody("tesselctl", {"status"}, environment(), work_);
  EXPECT_EQ(ctl.status, 1);
  EXPECT_EQ(ctl.output, "");
  EXPECT_EQ(ctl.errors, "tesselctl: the board driver cannot be opened (TSDEV.SYS): " + why + "\n");

  // The direct path opens its device the same way.
  ProgramResult store =
      runAsNobody("grabstore", {"/tmp/never-written.raw"}, environment({{"TESSEL_PLATFORM", "9x"}}), work_);
  EXPECT_EQ(store.status, 1);
  EXPECT_NE(store.errors.find(why), std::string::npos) << store.errors;
  EXPECT_FALSE(fs::exists("/tmp/never-written.raw"));
}

}  // namespace
}  // namespace tessel::test

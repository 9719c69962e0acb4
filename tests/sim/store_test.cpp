// The shared store: several processes on one board, damaged files, foreign directories, and the
// device behind both driver names.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "board/board_facts.h"
#include "sim/device.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {
namespace {

using namespace tessel::board;
namespace fs = std::filesystem;

// Runs `body` in a child process and returns its exit status.
template <typename Body>
int inChild(Body body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SimStore, TwoProcessesShareFrameMemoryAndRegisters) {
  SimStore store;
  int status = inChild([&] {
    std::string error;
    auto machine = sim::Machine::open(store.dir(), error);
    if (!machine) return 2;
    machine->board(0).frameMemory()[0x1234] = 0xAB;
    machine->board(0).write(2, 0x05, 1);
    return 0;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(store.frame()[0x1234], 0xAB);
  EXPECT_EQ(store.reg(2), 0x05);
}

TEST(SimStore, RegisterUpdatesAreNeitherLostNorTornBetweenProcesses) {
  SimStore store;
  constexpr int kRounds = 200000;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The child writes register 1 alone while this process writes words over registers 2 and 3
  // whose two bytes are always equal: no write may undo the other's, no read may see half a word.
  pid_t pid = fork();
  if (pid == 0) {
    std::string error;
    auto machine = sim::Machine::open(store.dir(), error);
    if (!machine) _exit(2);
    char go = 1;
    if (write(ready[1], &go, 1) != 1) _exit(3);
    for (int i = 0; i < kRounds; ++i) machine->board(0).write(1, static_cast<uint8_t>(i & 0x03), 1);
    machine->board(0).write(1, 0x02, 1);
    _exit(0);
  }
  char go = 0;
  ASSERT_EQ(read(ready[0], &go, 1), 1);  // both run at once
  close(ready[0]);
  close(ready[1]);
  sim::Board& board = store.machine().board(0);
  bool lost = false;
  for (int i = 0; i < kRounds; ++i) {
    uint32_t v = static_cast<uint32_t>(i) & 0x07;
    board.write(2, v | v << 8, 2);
    uint32_t written = board.writtenRegisters();
    // Only this process writes registers 2 and 3: a read-modify-write of the other process
    // that is not atomic would bring back an older word here.
    if (((written >> 16) & 0xFFFF) != (v | v << 8)) lost = true;
  }
  board.write(2, 0x0606, 2);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(lost);
  EXPECT_EQ(board.writtenRegisters(), 0x06060200u);
}

TEST(SimStore, FirstOpenMakesTheDefaultMachine) {
  SimStore store;
  std::string dir = store.dir() + "/fresh";
  std::string error;
  auto machine = sim::Machine::open(dir, error);
  ASSERT_TRUE(machine) << error;
  EXPECT_EQ(machine->boardCount(), 1u);
  const sim::BoardConfig& c = machine->board(0).config();
  EXPECT_EQ(c.revision, 5u);
  EXPECT_TRUE(c.averagingUnit && c.extendedUnit && c.writePage && c.fullMemory);
  EXPECT_TRUE(machine->plugged());
  struct stat info {};
  ASSERT_EQ(stat(dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(SimStore, ADeadProcessLeavesTheStoreUsable) {
  SimStore store;
  // A process killed while it holds the store's lock.
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open((store.dir() + "/lock").c_str(), O_RDWR | O_CREAT, 0600);
    flock(fd, LOCK_EX);
    pause();
    _exit(0);
  }
  usleep(50000);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  std::string error;
  EXPECT_TRUE(sim::Machine::initialise(store.dir(), SimStore::defaultConfig(), error)) << error;
  EXPECT_TRUE(sim::Machine::open(store.dir(), error)) << error;
}

TEST(SimStore, DamagedFilesAreRefusedWithAClearMessageAndInitRepairs) {
  struct Damage {
    const char* what;
    void (*apply)(const std::string& dir);
  };
  const Damage cases[] = {
      {"garbage machine file",
       [](const std::string& dir) { std::ofstream(dir + "/machine", std::ios::binary | std::ios::trunc) << std::string(192, 'x'); }},
      {"truncated machine file", [](const std::string& dir) { fs::resize_file(dir + "/machine", 10); }},
      {"truncated board file", [](const std::string& dir) { fs::resize_file(dir + "/board0", 4096); }},
      {"board file with a wrong header",
       [](const std::string& dir) {
         std::fstream f(dir + "/board0", std::ios::in | std::ios::out | std::ios::binary);
         f.write("XXXXXXXX", 8);
       }},
      {"board file missing", [](const std::string& dir) { fs::remove(dir + "/board0"); }},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    SimStore store;
    c.apply(store.dir());
    std::string error;
    EXPECT_FALSE(sim::Machine::open(store.dir(), error));
    EXPECT_NE(error.find(store.dir()), std::string::npos) << error;
    EXPECT_FALSE(sim::Device::open(kNtDeviceName, nullptr, &error)) << "no machine, no device";
    ASSERT_TRUE(sim::Machine::initialise(store.dir(), SimStore::defaultConfig(), error)) << error;
    EXPECT_TRUE(sim::Machine::open(store.dir(), error)) << error;
  }
}

TEST(SimStore, RefusesADirectoryThatIsNotPrivateToTheUser) {
  SimStore store;
  std::string open = store.dir() + "/open";
  ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
  chmod(open.c_str(), 0755);
  std::string link = store.dir() + "/link";
  std::string target = store.dir() + "/target";
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  std::string file = store.dir() + "/file";
  std::ofstream(file) << "x";

  std::string error;
  EXPECT_FALSE(sim::Machine::open(open, error));
  EXPECT_NE(error.find("other users"), std::string::npos) << error;
  EXPECT_FALSE(sim::Machine::open(link, error));
  EXPECT_FALSE(sim::Machine::open(file, error));
  EXPECT_FALSE(fs::exists(target + "/machine")) << "nothing written through the link";

  if (geteuid() == 0) {
    std::string foreign = store.dir() + "/foreign";
    ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(sim::Machine::open(foreign, error));
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(foreign + "/machine"));
  }
}

TEST(SimDevice, ServesBothDriverNamesAndHonoursUnplug) {
  SimStore store;
  std::string error;
  EXPECT_FALSE(sim::Device::open("\\\\.\\OTHER", store.sharedMachine(), &error));

  auto nt = sim::Device::open(kNtDeviceName, store.sharedMachine(), &error);
  ASSERT_TRUE(nt);
  platform::DriverRequest block;
  block.args[0] = kDeviceId;
  block.args[1] = 0;
  block.args[2] = 1;
  ASSERT_TRUE(nt->ioControl(kReadBaseAddress, block, 16));
  EXPECT_EQ(block.reply, sim::ioBaseOf(0));
  EXPECT_FALSE(nt->ioControl(kVxdMapPhysical, block, 16)) << "the NT device does not serve 9x requests";
  EXPECT_FALSE(nt->ioControl(kMapFrameMemory, block, 8)) << "too short for its arguments";

  auto vxd = sim::Device::open(kVxdDeviceName, store.sharedMachine(), &error);
  ASSERT_TRUE(vxd);
  block = {};
  block.args[0] = sim::physicalBaseOf(0);
  block.args[1] = kWindowSize;
  block.args[2] = kVxdMapFlags;
  ASSERT_TRUE(vxd->ioControl(kVxdMapPhysical, block, 16));
  auto* window = reinterpret_cast<uint8_t*>(block.reply);
  window[0x1FFFFF] = 0x5C;
  EXPECT_EQ(store.frame()[0x1FFFFF], 0x5C);
  block.args[0] = reinterpret_cast<uintptr_t>(window);
  EXPECT_TRUE(vxd->ioControl(kVxdUnmap, block, 8));
  EXPECT_FALSE(vxd->ioControl(kInPort8, block, 8)) << "the 9x device only maps memory";

  store.machine().setPlugged(false);
  EXPECT_FALSE(sim::Device::open(kNtDeviceName, store.sharedMachine(), &error));
  EXPECT_NE(error.find("unplug"), std::string::npos);
  store.machine().setPlugged(true);
  EXPECT_TRUE(sim::Device::open(kNtDeviceName, store.sharedMachine(), &error));
}

}  // namespace
}  // namespace tessel::test

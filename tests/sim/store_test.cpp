// The shared store: several processes on one board, damaged files, foreign directories, and the
// device behind both driver names.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "board/board_facts.h"
#include "sim/device.h"
#include "tests/support/page_faults.h"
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
       [](const std::string& dir) {
         std::ofstream(dir + "/machine", std::ios::binary | std::ios::trunc) << std::string(192, 'x');
       }},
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

// Sets the version field of a store file's header (the same place in every version).
void setStoreVersion(const std::string& file, uint32_t version) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offsetof(sim::StoreHeader, version));
  f.write(reinterpret_cast<const char*>(&version), sizeof version);
}

TEST(SimStore, AStoreOfAnotherVersionIsReportedAsSuchNotAsDamaged) {
  struct Other {
    const char* file;
    uint32_t version;
    uint64_t size;  // 0: as made
  };
  const Other cases[] = {
      {"machine", sim::kStoreVersion - 1, 0},
      {"machine", sim::kStoreVersion + 1, 0},
      {"board0", sim::kStoreVersion - 1, 0},
      {"board0", sim::kStoreVersion + 1, sim::kBoardFileSize + 4096},  // a larger record
  };
  for (const Other& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " of version " + std::to_string(c.version));
    SimStore store;
    std::string file = store.dir() + "/" + c.file;
    setStoreVersion(file, c.version);
    if (c.size != 0) fs::resize_file(file, c.size);
    std::string error;
    EXPECT_FALSE(sim::Machine::open(store.dir(), error));
    EXPECT_NE(error.find(file + " was made by a different version of the simulator"), std::string::npos)
        << error;
    EXPECT_NE(error.find("run 'tesselsim init'"), std::string::npos) << error;
    EXPECT_EQ(error.find("damaged"), std::string::npos) << error;
  }
}

// The open descriptors of files in `dir`, with what each names, as /proc/self/fd lists them.
std::vector<std::pair<int, std::string>> descriptorsIn(const std::string& dir) {
  std::vector<std::pair<int, std::string>> found;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    std::string target = fs::read_symlink(entry.path(), ignored).string();
    if (target.rfind(dir + "/", 0) == 0)
      found.emplace_back(std::stoi(entry.path().filename().string()), target);
  }
  return found;
}

TEST(SimStore, StoreFilesNeverTakeTheStandardDescriptors) {
  SimStore store;
  int status = inChild([&] {
    close(0);
    close(1);
    close(2);
    std::string error;
    // A store made by init, one made by the first open, and one opened as it stands.
    if (!sim::Machine::initialise(store.dir() + "/fresh", SimStore::defaultConfig(), error)) return 2;
    auto made = sim::Machine::open(store.dir() + "/made", error);
    auto opened = sim::Machine::open(store.dir() + "/fresh", error);
    if (!made || !opened) return 3;
    int boards = 0;
    for (const auto& [fd, target] : descriptorsIn(store.dir())) {
      if (fd < 3) return 4;
      if (target == store.dir() + "/made/board0" || target == store.dir() + "/fresh/board0") ++boards;
    }
    if (boards != 2) return 5;
    // What a program prints now goes nowhere, and certainly not into a board.
    if (write(1, "message", 7) != -1 || write(2, "message", 7) != -1) return 6;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(SimStore, TemporaryFilesOfAKilledInitAreRemoved) {
  SimStore store;
  const std::vector<std::string> leftovers = {store.dir() + "/machine.new", store.dir() + "/board0.new",
                                              store.dir() + "/board7.new"};
  auto plant = [&] {
    for (const std::string& file : leftovers) std::ofstream(file) << "half a board";
  };
  auto anyLeft = [&] {
    for (const std::string& file : leftovers)
      if (fs::exists(file)) return true;
    return false;
  };
  auto temporaryFileLeft = [&] {
    for (const auto& entry : fs::directory_iterator(store.dir()))
      if (entry.path().extension() == ".new") return true;
    return false;
  };
  std::string error;
  // What an init killed while it made the store leaves: its temporary files and no machine file.
  ASSERT_TRUE(fs::remove(store.dir() + "/machine"));
  plant();
  ASSERT_TRUE(sim::Machine::open(store.dir(), error)) << error;
  EXPECT_FALSE(anyLeft()) << "the open that makes the store again removes them";
  plant();
  ASSERT_TRUE(sim::Machine::initialise(store.dir(), SimStore::defaultConfig(), error)) << error;
  EXPECT_FALSE(anyLeft()) << "an init removes them";

  // A real init killed while it writes a board: the next open finds a whole store of its own.
  pid_t pid = fork();
  if (pid == 0) {
    sim::MachineConfig eight = SimStore::defaultConfig();
    eight.boardCount = sim::kMaxBoards;
    for (;;) sim::Machine::initialise(store.dir(), eight, error);
  }
  // Killed while a temporary file exists, when the poll sees one in time.
  for (int poll = 0; poll < 1000000 && !anyLeft(); ++poll) {
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // An open never removes temporary files: it relies on finding none beside a machine file.
  if (temporaryFileLeft()) {
    EXPECT_FALSE(fs::exists(store.dir() + "/machine"));
  }
  auto machine = sim::Machine::open(store.dir(), error);
  ASSERT_TRUE(machine) << error;
  EXPECT_FALSE(temporaryFileLeft());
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

// A bulk write announced for a window is taken without a page fault per page; ranges beyond the
// window's end, or outside every window, are left alone.
TEST(SimWindow, AnnouncedWritesTakeNoFaultPerPage) {
  SimStore store;
  constexpr size_t kSpan = 0x80000;
  uint8_t* plain = store.machine().mapWindow(0);
  uint8_t* announced = store.machine().mapWindow(0);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(announced, nullptr);
  const long plainFaults = faultsWritingPages(reinterpret_cast<uintptr_t>(plain), kSpan);
  if (plainFaults < 64) GTEST_SKIP() << "this kernel maps shared file pages for writing in larger pieces";
  // From an odd place inside the first piece on, and again over part of it: each piece once.
  sim::Machine::prepareWindowWrite(reinterpret_cast<uintptr_t>(announced) + 100, kSpan - 100);
  sim::Machine::prepareWindowWrite(reinterpret_cast<uintptr_t>(announced), 4096);
  EXPECT_LE(faultsWritingPages(reinterpret_cast<uintptr_t>(announced), kSpan), 2)
      << "against " << plainFaults << " unannounced";
  // Past the end: the window's last page is mapped, the guard after it stays untouched.
  sim::Machine::prepareWindowWrite(reinterpret_cast<uintptr_t>(announced) + kWindowSize - 4096, 1 << 20);
  EXPECT_LE(faultsWritingPages(reinterpret_cast<uintptr_t>(announced) + kWindowSize - 4096, 4096), 0);
  std::vector<uint8_t> elsewhere(8192);
  sim::Machine::prepareWindowWrite(reinterpret_cast<uintptr_t>(elsewhere.data()), elsewhere.size());
  EXPECT_TRUE(sim::Machine::unmapWindow(reinterpret_cast<uintptr_t>(plain)));
  EXPECT_TRUE(sim::Machine::unmapWindow(reinterpret_cast<uintptr_t>(announced)));
}

}  // namespace
}  // namespace tessel::test

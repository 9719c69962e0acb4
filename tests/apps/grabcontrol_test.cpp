// The launcher's logic without a toolkit: the command-line scan, the run from options to exit
// code against a recorded system, and the shared counter's rules between separate openings.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "apps/grabcontrol/command_line.h"
#include "apps/grabcontrol/instance_counter.h"
#include "apps/grabcontrol/launcher.h"

namespace tessel::apps::grabcontrol {
namespace {

TEST(CommandLine, ScannedOneCharacterAtATime) {
  using K = OptionKind;
  struct Case {
    const char* line;
    std::vector<Option> options;
  };
  const Case cases[] = {
      {"", {}},
      {"  \t 12 abc", {}},
      {"/h/i1", {{K::Version, {}}, {K::BoardIndex, 1}}},
      {"-H -?", {{K::Version, {}}, {K::Usage, {}}}},
      {"/i 3", {{K::BoardIndex, 3}}},
      {"/I\t+7x", {{K::BoardIndex, 7}}},
      {"/i", {{K::BoardIndex, {}}}},
      {"/ix /i-", {{K::BoardIndex, {}}, {K::BoardIndex, {}}, {K::Wrong, {}}}},
      // The digits and sign after the letter are scanned again: "-5" is an option of its own.
      {"/i-5", {{K::BoardIndex, -5}, {K::Wrong, {}}}},
      {"/i99999999999", {{K::BoardIndex, 2147483647}}},
      {"/x", {{K::Wrong, {}}}},
      {"/i2 /", {{K::BoardIndex, 2}, {K::Wrong, {}}}},
      {"/ h", {{K::Wrong, {}}}},
      {"--i1", {{K::Wrong, {}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(scanCommandLine(c.line), c.options) << c.line;
  char program[] = "grabcontrol", a[] = "/h", b[] = "x y";
  char* argv[] = {program, a, b};
  EXPECT_EQ(joinArguments(3, argv), "/h x y");
  EXPECT_EQ(joinArguments(1, argv), "");
}

// A system that records what the run asked of it; the counter is seen while the panel runs.
class RecordedSystem : public LauncherSystem {
 public:
  RecordedSystem(InstanceCounter& counter, intptr_t handle, uint16_t ioBase)
      : counter_(counter), handle_(handle), ioBase_(ioBase) {}
  intptr_t frmOpen(int32_t boardIndex, uintptr_t* memoryBase, uint16_t* ioBase) override {
    log += "open " + std::to_string(boardIndex) + ";";
    if (handle_ != 0) {
      *memoryBase = ioBase_ == 0xFFFF ? 0xFFFFFFFF : 0x10000;
      *ioBase = ioBase_;
    }
    return handle_;
  }
  void frmClose(uintptr_t memoryBase) override { log += "close " + std::to_string(memoryBase) + ";"; }
  void runPanel(int32_t boardIndex) override {
    log += "panel " + std::to_string(boardIndex) + " at " + std::to_string(counter_.value()) + ";";
  }
  void showMessage(int captionId, int textId) override {
    log += "message " + std::to_string(captionId) + "/" + std::to_string(textId) + ";";
  }
  void showUsage() override { log += "usage;"; }
  void showVersion() override { log += "version;"; }

  std::string log;

 private:
  InstanceCounter& counter_;
  intptr_t handle_;
  uint16_t ioBase_;
};

TEST(Launcher, OptionsCounterBindingAndExitCodes) {
  struct Case {
    const char* line;
    int32_t counterBefore;
    intptr_t handle;  // what frmOpen returns
    uint16_t ioBase;
    int exitCode;
    std::string log;
    int32_t counterAfter;
  };
  const Case cases[] = {
      {"", 0, 7, 0x300, 0, "open 0;panel 0 at 1;close 65536;", 0},
      {"", 1, 7, 0x300, 0, "open 1;panel 1 at 2;close 65536;", 1},
      {"/i 3", 0, 7, 0x300, 0, "open 3;panel 3 at 0;close 65536;", 0},
      {"/i1", 1, 7, 0x300, 0, "open 1;panel 1 at 1;close 65536;", 1},
      {"/i0", 1, 7, 0x300, 1, "message 0/15;", 1},
      {"/i", 2, 7, 0x300, 0, "open 2;panel 2 at 2;close 65536;", 2},
      {"/h/i1", 0, 7, 0x300, 1, "version;", 0},
      {"/i1 /?", 0, 7, 0x300, 1, "usage;", 0},
      {"/i1 /x", 0, 7, 0x300, 1, "message 0/15;", 0},
      {"/", 0, 7, 0x300, 1, "message 0/15;", 0},
      {"/i2 /i3", 0, 7, 0x300, 0, "open 3;panel 3 at 0;close 65536;", 0},
      {"", 0, 0, 0, -1, "open 0;message 4/5;", 0},
      {"/i2", 1, 0, 0, -1, "open 2;message 4/5;", 1},
      {"", 0, 7, 0xFFFF, -1, "open 0;message 4/7;close 4294967295;", 0},
      {"/i5", 1, 7, 0xFFFF, -1, "open 5;message 4/7;close 4294967295;", 1},
  };
  for (const Case& c : cases) {
    LocalCounter counter(c.counterBefore);
    RecordedSystem system(counter, c.handle, c.ioBase);
    EXPECT_EQ(runLauncher(c.line, counter, system), c.exitCode) << c.line;
    EXPECT_EQ(system.log, c.log) << c.line;
    EXPECT_EQ(counter.value(), c.counterAfter) << c.line;
  }
}

TEST(Launcher, ClosingTheFirstOfTwoCopiesLeavesTheCounterRaised) {
  LocalCounter counter;
  counter.add(2);         // copies on boards 0 and 1 run
  counter.lowerIfTop(0);  // the first closes
  EXPECT_EQ(counter.value(), 2);
  counter.lowerIfTop(1);  // then the second
  EXPECT_EQ(counter.value(), 1);
}

// A counter object of its own for each test, removed at the end.
class SharedCounterTest : public ::testing::Test {
 protected:
  SharedCounterTest() : name_("/tessel-counter-test-" + std::to_string(getpid())) {
    shm_unlink(name_.c_str());
  }
  ~SharedCounterTest() override { shm_unlink(name_.c_str()); }
  bool exists() const {
    struct stat info {};
    return stat(("/dev/shm" + name_).c_str(), &info) == 0;
  }
  std::unique_ptr<InstanceCounter> join() {
    std::string why;
    std::unique_ptr<InstanceCounter> counter = joinSharedCounter(name_, &why);
    EXPECT_TRUE(counter) << why;
    return counter;
  }
  std::string name_;
};

TEST_F(SharedCounterTest, CopiesShareItAndTheNextAloneStartsFromZero) {
  EXPECT_FALSE(peekSharedCounter(name_));
  auto first = join();
  first->add(1);
  auto second = join();  // the first is alive: its count stays
  EXPECT_EQ(second->value(), 1);
  second->add(1);
  EXPECT_EQ(first->value(), 2);
  EXPECT_EQ(peekSharedCounter(name_), 2);
  first.reset();
  EXPECT_EQ(second->value(), 2);
  EXPECT_TRUE(exists());
  second.reset();  // the last copy leaves: the object goes with it
  EXPECT_FALSE(exists());
  EXPECT_FALSE(peekSharedCounter(name_));
  auto third = join();
  EXPECT_EQ(third->value(), 0);
}

// A copy killed while it runs cannot remove the object: what it left counts for nothing once no
// copy is alive, and the next copy to leave alone removes it.
TEST_F(SharedCounterTest, AKilledLastCopyLeavesItToTheNext) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<InstanceCounter> counter = joinSharedCounter(name_, nullptr);
    if (counter) counter->add(3);
    _exit(counter ? 0 : 1);  // no destructor runs, as for a copy that is killed
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(exists());
  EXPECT_EQ(peekSharedCounter(name_), 0);
  auto next = join();
  EXPECT_EQ(next->value(), 0);
  next.reset();
  EXPECT_FALSE(exists());
}

// Copies that come and go at the same moment, each raising the counter while it runs: a copy that
// opens the object while the last one leaves must not keep the removed object. Every copy, once
// joined, finds its own step in the object that its name holds; at the end no object is left.
TEST_F(SharedCounterTest, CopiesComingAndGoingTogetherShareOneObject) {
  constexpr int kCopies = 4;
  constexpr int kRounds = 400;
  std::atomic<int> unjoined{0}, astray{0};
  std::vector<std::thread> copies;
  for (int i = 0; i < kCopies; ++i) {
    copies.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        std::unique_ptr<InstanceCounter> counter = joinSharedCounter(name_, nullptr);
        if (!counter) {
          ++unjoined;
          continue;
        }
        counter->add(1);
        const std::optional<int32_t> seen = peekSharedCounter(name_);
        if (!seen || *seen < 1) ++astray;
        counter->add(-1);
      }
    });
  }
  for (std::thread& copy : copies) copy.join();
  EXPECT_EQ(unjoined, 0);
  EXPECT_EQ(astray, 0) << "copies joined an object that was no longer under its name";
  EXPECT_FALSE(exists());
}

TEST_F(SharedCounterTest, AnObjectOthersCanReachIsRefused) {
  auto first = join();
  std::string path = "/dev/shm" + name_;
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  std::string why;
  EXPECT_FALSE(joinSharedCounter(name_, &why));
  EXPECT_NE(why.find("not this user's own object"), std::string::npos) << why;
}

}  // namespace
}  // namespace tessel::apps::grabcontrol

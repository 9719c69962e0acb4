// Replacing the store (tesselsim init) under programs that use it: a program that opens the
// device again works on the new store, frame memory and registers alike, and no open ever meets
// a store half replaced.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/board_facts.h"
#include "lib/core/binding.h"
#include "lib/core/port_access.h"
#include "platform/platform_path.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {
namespace {

using namespace tessel::board;

// The platform path: true for NT (ports through the driver), false for 9x (ports direct).
class ReplacedStore : public ::testing::TestWithParam<bool> {};

TEST_P(ReplacedStore, AProgramThatOpensTheDeviceAgainWorksOnTheNewStore) {
  SimStore store;
  // The system's own driver and port space, as every program has them.
  LibraryState s(Environment{&platform::systemDrivers(), &platform::systemPorts(), &platform::systemFiles()},
                 GetParam());
  uintptr_t base = 0;
  uint16_t io = 0;
  ASSERT_NE(openFrame(s, kDeviceId, 0, &base, &io), 0);
  outPort8(s, static_cast<uint16_t>(io + 2), 0x05);
  reinterpret_cast<uint8_t*>(base)[0x100] = 0x11;
  ASSERT_EQ(store.reg(2), 0x05);

  std::string error;
  ASSERT_TRUE(sim::Machine::initialise(store.dir(), SimStore::defaultConfig(), error)) << error;
  // The program goes on with the old store until it opens the device again.
  outPort8(s, static_cast<uint16_t>(io + 2), 0x06);
  EXPECT_EQ(store.reg(2), 0x06);

  closeFrame(s, base);
  ASSERT_NE(openFrame(s, kDeviceId, 0, &base, &io), 0);
  outPort8(s, static_cast<uint16_t>(io + 2), 0x03);
  reinterpret_cast<uint8_t*>(base)[0x100] = 0x22;
  auto fresh = sim::Machine::open(store.dir(), error);
  ASSERT_TRUE(fresh) << error;
  EXPECT_EQ(fresh->board(0).read(2, 1), 0x03u) << "registers go to the new store";
  EXPECT_EQ(fresh->board(0).frameMemory()[0x100], 0x22) << "frame memory goes to the new store";
  EXPECT_EQ(inPort8(s, static_cast<uint16_t>(io + 2)) & 0x07, 0x03);
  EXPECT_EQ(store.reg(2), 0x06) << "the old store is left alone";
  closeFrame(s, base);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, ReplacedStore, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "NT" : "9x"; });

TEST(ReplacedStoreRace, OpensWhileAnotherProcessReplacesTheStoreNeverFail) {
  SimStore store;
  sim::MachineConfig two = SimStore::defaultConfig();
  two.boardCount = 2;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    std::string error;
    for (int i = 0; i < 200; ++i) {
      if (!sim::Machine::initialise(store.dir(), two, error)) _exit(2);
      if (i == 0) close(ready[1]);  // the loop runs
    }
    _exit(0);
  }
  close(ready[1]);
  char none = 0;
  ASSERT_EQ(read(ready[0], &none, 1), 0);
  close(ready[0]);

  int opens = 0;
  int failures = 0;
  std::string firstFailure;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    std::string error;
    auto machine = sim::Machine::open(store.dir(), error);
    ++opens;
    if (!machine || machine->boardCount() != 2) {
      if (failures++ == 0) firstFailure = machine ? "a store of the wrong size" : error;
    }
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(opens, 0);
  EXPECT_EQ(failures, 0) << "of " << opens << " opens; first: " << firstFailure;
}

}  // namespace
}  // namespace tessel::test

// letterdemo run as a user runs it, under Qt's offscreen platform: one copy per user and machine,
// a later start brings the first forward and ends with 0, and binding failures are told.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>

#include "apps/letterdemo/single_instance.h"
#include "tests/apps/running_copy.h"
#include "tests/support/sim_fixture.h"
#include "tests/tools/run_program.h"

namespace tessel::test {
namespace {

using apps::letterdemo::SingleInstance;

const std::vector<std::pair<std::string, std::string>> kEnvironment = {
    {"LC_ALL", "C.UTF-8"}, {"QT_QPA_PLATFORM", "offscreen"}, {"TESSEL_AUTO_DISMISS", "1"}};

// Asks the copy listening at `path` to come forward, as a later start does; its answer, or empty
// when nobody answered within the bound.
std::string askToComeForward(const std::string& path) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      std::string request = apps::letterdemo::kComeForward, answer;
      if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        char buffer[64];
        pollfd wait{fd, POLLIN, 0};
        while (answer.find('\n') == std::string::npos && poll(&wait, 1, 30000) > 0) {
          ssize_t got = read(fd, buffer, sizeof buffer);
          if (got <= 0) break;
          answer.append(buffer, static_cast<size_t>(got));
        }
      }
      close(fd);
      return answer;
    }
    close(fd);
    poll(nullptr, 0, 10);  // the copy is still starting
  }
  return {};
}

TEST(LetterdemoProgram, ALaterStartBringsTheFirstForward) {
  SimStore store;
  std::string path = SingleInstance::socketPath();
  ASSERT_FALSE(path.empty());
  auto first = std::make_unique<RunningCopy>("letterdemo", std::vector<std::string>{}, kEnvironment);
  EXPECT_EQ(askToComeForward(path), apps::letterdemo::kCameForward) << first->errors();

  // With the driver gone a start that went on would fail to bind and say so: this one only asks.
  store.machine().setPlugged(false);
  ProgramResult second = runProgram("letterdemo", {{}, "", kEnvironment, ""});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.errors.find("システム環境"), std::string::npos) << second.errors;
  EXPECT_TRUE(first->running());

  // A killed copy leaves its socket behind; the next start takes its place.
  first->kill();
  store.machine().setPlugged(true);
  auto next = std::make_unique<RunningCopy>("letterdemo", std::vector<std::string>{}, kEnvironment);
  EXPECT_EQ(askToComeForward(path), apps::letterdemo::kCameForward) << next->errors();
  EXPECT_TRUE(next->running());
  next->kill();
  // What the killed copies left is named after this test's machine: nobody will use it again.
  unlink(path.c_str());
  unlink((path + ".lock").c_str());
}

TEST(LetterdemoProgram, BindingFailuresAreToldAndEndWithZero) {
  SimStore store;
  store.machine().setPlugged(false);
  ProgramResult unplugged = runProgram("letterdemo", {{}, "", kEnvironment, ""});
  EXPECT_EQ(unplugged.status, 0);
  EXPECT_NE(unplugged.errors.find("システム環境: ドライバーでエラーが発生しました。\n"), std::string::npos)
      << unplugged.errors;
  EXPECT_NE(unplugged.errors.find("letterdemo: the driver is not loaded (tesselsim unplug)\n"),
            std::string::npos)
      << unplugged.errors;
  ProgramResult headless = runProgram("letterdemo", {{}, "", {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}}, ""});
  EXPECT_EQ(headless.status, 1);
  EXPECT_EQ(headless.errors, "letterdemo: no display could be opened: DISPLAY is not set\n");
  unlink((SingleInstance::socketPath() + ".lock").c_str());
}

}  // namespace
}  // namespace tessel::test

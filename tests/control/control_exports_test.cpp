// The controls' C exports through libtessel.so, as a program calls them: set with its refusals and
// nothing applied, get, the JSON texts equal to tesselctl's, the snprintf convention on small
// buffers, the frame-memory window and binding the older exports to a handle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/tessel.h"
#include "sim/faults.h"
#include "tests/support/sim_fixture.h"
#include "tests/tools/run_program.h"

namespace tessel::test {
namespace {

// A status without its registers as read: register 0 shows the field toggle, which the clock moves
// between two reads.
std::string withoutRegisters(std::string status) {
  const size_t at = status.find("\"registers\": [");
  if (at != std::string::npos) status.erase(at, status.find('\n', at) - at);
  return status;
}

// A private store with two boards; tesselctl runs in its directory, as this process does (the
// store makes its directory the current one), so that both read the same tessel.dfn.
struct ControlsRig {
  ControlsRig() : store(config()), oldDir_(std::filesystem::current_path()) {
    setenv("TESSEL_SIM_CLOCK", "fast", 1);
    std::filesystem::current_path(store.dir());
    board = tessel_open(0, &error);
    EXPECT_NE(board, nullptr) << tessel_strerror(error);
  }
  ~ControlsRig() {
    tessel_close(board);
    std::filesystem::current_path(oldDir_);
  }
  static sim::MachineConfig config() {
    sim::MachineConfig c = SimStore::defaultConfig();
    c.boardCount = 2;
    return c;
  }
  ProgramResult ctl(std::vector<std::string> args) {
    return runProgram("tesselctl", {std::move(args), "", {{"LC_ALL", "C.UTF-8"}}, store.dir()});
  }
  std::string statusJson() {
    char text[4096];
    const int length = tessel_status_json(board, text, sizeof text);
    EXPECT_GT(length, 0);
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(text));
    return text;
  }
  std::string get(const char* name) {
    char value[64];
    EXPECT_EQ(tessel_get(board, name, value, sizeof value), TESSEL_OK) << name;
    return value;
  }

  SimStore store;
  int error = 0;
  tessel_board* board = nullptr;

 private:
  std::filesystem::path oldDir_;
};

TEST(ControlExports, SetAppliesInOrderOrRefusesWithNothingApplied) {
  ControlsRig rig;
  char message[256] = "untouched";
  ASSERT_EQ(tessel_set(rig.board, "format=frame  averaging=average\tcount=16", message, sizeof message),
            TESSEL_OK);
  EXPECT_STREQ(message, "");
  EXPECT_EQ(rig.get("format"), "frame");
  EXPECT_EQ(rig.get("averaging"), "average");
  EXPECT_EQ(rig.get("count"), "16");

  struct Refusal {
    const char* assignments;
    const char* says;
  };
  const Refusal refusals[] = {
      {"format=odd bogus=1", "unknown name 'bogus'"},
      {"format=odd count=3", "count=3: unknown value; count takes 2, 4"},
      {"format=odd write-page=dual0", "a mode of boards before revision 5"},
      {"format=odd precision=10 page=2", "the memory has no such page in 10-bit precision"},
      {"format=odd integration-count=0", "integration-count takes 1 to 1800"},
      {"   ", "no NAME=VALUE given"},
  };
  const uint32_t registers = rig.store.machine().board(0).writtenRegisters();
  for (const Refusal& refusal : refusals) {
    std::memset(message, 'x', sizeof message);
    EXPECT_EQ(tessel_set(rig.board, refusal.assignments, message, sizeof message), TESSEL_E_CONTROL)
        << refusal.assignments;
    EXPECT_NE(std::string(message).find(refusal.says), std::string::npos) << message;
    EXPECT_EQ(rig.store.machine().board(0).writtenRegisters(), registers) << refusal.assignments;
    EXPECT_EQ(rig.get("format"), "frame") << refusal.assignments;
  }
  // The refusal is cut to the buffer, NUL-terminated; no message buffer at all is allowed.
  char small[8];
  EXPECT_EQ(tessel_set(rig.board, "bogus=1", small, sizeof small), TESSEL_E_CONTROL);
  EXPECT_EQ(std::string(small), "unknown");
  EXPECT_EQ(tessel_set(rig.board, "bogus=1", nullptr, 0), TESSEL_E_CONTROL);
  EXPECT_EQ(tessel_set(rig.board, nullptr, message, sizeof message), TESSEL_E_INVALID);
  EXPECT_EQ(tessel_set(nullptr, "format=odd", message, sizeof message), TESSEL_E_INVALID);
}

TEST(ControlExports, GetGivesWhatSetTakesAndTesselctlGets) {
  ControlsRig rig;
  ASSERT_EQ(tessel_set(rig.board,
                       "display=live precision=10 camera=on write-page=exclusive0 averaging=average count=32 "
                       "integration-count=7",
                       nullptr, 0),
            TESSEL_OK);
  // Every name but the look-up table (write-only), and the auxiliary image and position correction,
  // which the panel of a board of revision 5 has no control for (tesselctl shows their bits).
  for (const char* name : {"format", "precision", "display", "page", "burst", "camera", "continuous",
                           "averaging", "count", "gamma", "write-page", "integration-count"}) {
    const std::string value = rig.get(name);
    ProgramResult got = rig.ctl({"get", name});
    EXPECT_EQ(got.status, 0) << name << ": " << got.errors;
    EXPECT_EQ(got.output, value + "\n") << name;
    // The value given back to set is taken and changes nothing.
    EXPECT_EQ(tessel_set(rig.board, (std::string(name) + "=" + value).c_str(), nullptr, 0), TESSEL_OK)
        << name;
    EXPECT_EQ(rig.get(name), value) << name;
  }
  EXPECT_EQ(rig.get("integration-count"), "7");
  EXPECT_EQ(rig.get("write-page"), "exclusive0");
  EXPECT_EQ(rig.get("count"), "32");
  EXPECT_EQ(rig.get("aux-image"), "off");
  EXPECT_EQ(rig.get("position-correction"), "on");

  char value[16] = "x";
  EXPECT_EQ(tessel_get(rig.board, "lut", value, sizeof value), TESSEL_E_CONTROL);
  EXPECT_EQ(tessel_get(rig.board, "bogus", value, sizeof value), TESSEL_E_CONTROL);
  EXPECT_STREQ(value, "");
  char two[2];
  EXPECT_EQ(tessel_get(rig.board, "display", two, sizeof two), TESSEL_E_BUFFER);
  EXPECT_STREQ(two, "l");
  EXPECT_EQ(tessel_get(rig.board, "display", nullptr, 0), TESSEL_E_BUFFER);
}

TEST(ControlExports, JsonTextsAreTesselctlsWithTheSnprintfConvention) {
  ControlsRig rig;
  ASSERT_EQ(tessel_set(rig.board, "format=even averaging=integrate", nullptr, 0), TESSEL_OK);
  const std::string status = rig.statusJson();
  ProgramResult ctlStatus = rig.ctl({"status", "--json"});
  ASSERT_EQ(ctlStatus.status, 0) << ctlStatus.errors;
  EXPECT_EQ(withoutRegisters(status), withoutRegisters(ctlStatus.output));

  const int length = tessel_boards_json(nullptr, 0);
  ProgramResult list = rig.ctl({"list", "--json"});
  ASSERT_EQ(list.status, 0) << list.errors;
  ASSERT_EQ(length, static_cast<int>(list.output.size()));
  // Every buffer size: the whole length returned, the text cut with its NUL, nothing past `size`.
  for (size_t size : {size_t{1}, size_t{2}, size_t{10}, list.output.size(), list.output.size() + 1}) {
    std::vector<char> buffer(size + 16, '#');
    EXPECT_EQ(tessel_boards_json(buffer.data(), size), length) << size;
    const size_t kept = std::min(size - 1, list.output.size());
    EXPECT_EQ(std::string(buffer.data()), list.output.substr(0, kept)) << size;
    for (size_t i = size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << "written past size " << size;
  }
  EXPECT_EQ(tessel_status_json(nullptr, nullptr, 0), TESSEL_E_INVALID);
}

TEST(ControlExports, StreamingBoardsRefuseTheControls) {
  ControlsRig rig;
  ASSERT_EQ(tessel_stream_start(rig.board), TESSEL_OK);
  char value[16];
  EXPECT_EQ(tessel_set(rig.board, "format=odd", nullptr, 0), TESSEL_E_STREAMING);
  EXPECT_EQ(tessel_get(rig.board, "format", value, sizeof value), TESSEL_E_STREAMING);
  EXPECT_EQ(tessel_status_json(rig.board, nullptr, 0), TESSEL_E_STREAMING);
  EXPECT_EQ(tessel_stream_stop(rig.board), TESSEL_OK);
  EXPECT_EQ(tessel_get(rig.board, "format", value, sizeof value), TESSEL_OK);
}

TEST(ControlExports, MemoryIsTheHandlesWindowAndBindServesTheOlderExports) {
  ControlsRig rig;
  int error = 0;
  tessel_board* second = tessel_open(1, &error);
  ASSERT_NE(second, nullptr) << tessel_strerror(error);
  size_t size = 0;
  auto* window = static_cast<uint8_t*>(tessel_memory(second, &size));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(size, size_t{TESSEL_WINDOW_SIZE});
  window[5 * 1024 + 7] = 0x5A;  // page 0, memory line 5, byte 7
  window[TESSEL_WINDOW_SIZE - 1] = 0xC3;
  EXPECT_EQ(rig.store.frame(1)[5 * 1024 + 7], 0x5A);
  EXPECT_EQ(rig.store.frame(1)[TESSEL_WINDOW_SIZE - 1], 0xC3);
  EXPECT_NE(rig.store.frame(0)[5 * 1024 + 7], 0x5A) << "the other board's memory is its own";

  // Bound, the older exports reach board 1: its memory and its registers.
  ASSERT_EQ(tessel_bind(second), TESSEL_OK);
  EXPECT_EQ(vmrd_b(5 * 1024 + 7), 0x5A);
  vmwr_b(9, 0x11);
  EXPECT_EQ(rig.store.frame(1)[9], 0x11);
  EXPECT_EQ(tessel_bind(nullptr), TESSEL_E_INVALID);
  EXPECT_EQ(tessel_memory(nullptr, &size), nullptr);
  EXPECT_EQ(size, 0u);

  // Closed while bound: the older exports touch the released window no more.
  tessel_close(second);
  vmwr_b(9, 0x22);
  EXPECT_EQ(vmrd_b(9), 0);
  EXPECT_EQ(rig.store.frame(1)[9], 0x11);
  ASSERT_EQ(tessel_bind(rig.board), TESSEL_OK);
  vmwr_b(9, 0x33);
  EXPECT_EQ(rig.store.frame(0)[9], 0x33);
}

}  // namespace
}  // namespace tessel::test

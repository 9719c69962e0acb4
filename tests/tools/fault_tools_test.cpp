// The console tools on a board that fails on purpose: each run ends, with the tool's own messages
// or as it would on a sound board, and nothing reaches the board that should not. Windows lie
// between guards, so a write outside frame memory ends a run with a signal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "board/board_facts.h"
#include "lib/core/frame_layout.h"
#include "sim/faults.h"
#include "tests/tools/program_fixture.h"

namespace tessel::test {
namespace {

using namespace tessel::board;
using sim::Fault;

struct Job {
  const char* tool;
  std::vector<std::string> args;
  std::string input;
};

// Every tool, with each of its ways of touching the board.
const std::vector<Job>& jobs() {
  static const std::vector<Job> all = {
      {"grabpaint", {}, "x:10\ny:20\nw:30\nh:40\ni:200\nm:0\nfill\n"},
      {"grabletter", {}, "x:100\ny:100\ninten:255\nstring:AB\ntextout\n"},
      {"grabstore", {"saved.bmp", "/x8", "/y8", "/w64", "/h48"}, ""},
      {"grabstore", {"saved.raw"}, ""},
      {"grabrestore", {"saved.bmp", "/x200", "/y200"}, ""},
      {"grabrestore", {"/i", "saved.raw"}, ""},
  };
  return all;
}

std::string describe(const Job& job) {
  std::string text = job.tool;
  for (const std::string& arg : job.args) text += " " + arg;
  return text;
}

class FaultTools : public ProgramTest {
 protected:
  // The board as every case finds it: a pattern in frame memory, page 0, 8-bit precision.
  void resetBoard() {
    for (uint32_t i = 0; i < kWindowSize; ++i) store_.frame()[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
    for (int reg = 0; reg < 4; ++reg) store_.setReg(reg, 0);
    store_.machine().setRefusePeriod(0);
    for (const sim::FaultInfo& fault : sim::faultCatalogue())
      if (fault.bit) store_.machine().setFault(*fault.bit, false);
    std::filesystem::remove(path("saved.bmp"));
    std::filesystem::remove(path("saved.raw"));
  }
  std::string frameMemory() { return {reinterpret_cast<const char*>(store_.frame()), kWindowSize}; }
  uint32_t registers() { return store_.machine().board(0).writtenRegisters(); }

  // What the jobs left: each run's status and output, the files and the board.
  struct Outcome {
    std::vector<ProgramResult> runs;
    std::string bmp, raw, frame;
    uint32_t registers = 0;
  };
  Outcome runJobs() {
    Outcome outcome;
    for (const Job& job : jobs()) outcome.runs.push_back(run(job.tool, job.args, job.input));
    outcome.bmp = readFile("saved.bmp");
    outcome.raw = readFile("saved.raw");
    outcome.frame = frameMemory();
    outcome.registers = registers();
    return outcome;
  }
};

// The tools use neither capture, fields, the averaging unit nor the write page: under those
// faults they do exactly what they do on a sound board.
TEST_F(FaultTools, FaultsOfUnitsTheToolsDoNotUseChangeNothing) {
  resetBoard();
  const Outcome sound = runJobs();
  for (size_t i = 0; i < jobs().size(); ++i) ASSERT_EQ(sound.runs[i].status, 0) << describe(jobs()[i]);
  ASSERT_FALSE(sound.bmp.empty() || sound.raw.empty());

  for (Fault fault :
       {Fault::CaptureStuck, Fault::FieldStopped, Fault::AveragingUnitLost, Fault::WritePageLost}) {
    resetBoard();
    store_.machine().setFault(fault, true);
    const Outcome faulty = runJobs();
    SCOPED_TRACE(sim::describeFaults(static_cast<uint32_t>(fault), 0));
    for (size_t i = 0; i < jobs().size(); ++i) {
      EXPECT_EQ(faulty.runs[i].status, sound.runs[i].status) << describe(jobs()[i]);
      EXPECT_EQ(faulty.runs[i].output, sound.runs[i].output) << describe(jobs()[i]);
      EXPECT_EQ(faulty.runs[i].errors, "") << describe(jobs()[i]);
    }
    EXPECT_TRUE(faulty.bmp == sound.bmp && faulty.raw == sound.raw) << "the files saved";
    EXPECT_TRUE(faulty.frame == sound.frame) << "frame memory";
    EXPECT_EQ(faulty.registers, sound.registers);
  }
}

TEST_F(FaultTools, ADriverThatRefusesEveryRequestLeavesTheBoardAlone) {
  resetBoard();
  store_.machine().setRefusePeriod(1);
  const std::string before = frameMemory();
  for (const Job& job : jobs()) {
    ProgramResult r = run(job.tool, job.args, job.input);
    EXPECT_EQ(r.output, expected::kNoBoard) << describe(job);
    EXPECT_EQ(r.status, 1) << describe(job);
  }
  EXPECT_TRUE(frameMemory() == before);
  EXPECT_EQ(registers(), 0u);
  EXPECT_FALSE(exists("saved.bmp") || exists("saved.raw"));
}

// Refusals anywhere in a run: at binding, at the register word, in the middle of a transfer.
// Every run ends by itself, says nothing on standard error, and a failed binding reads as one.
TEST_F(FaultTools, ADriverThatRefusesEveryNthRequestNeverBreaksATool) {
  const std::string bindingFailures[] = {expected::kNoBoard, expected::kUnplugged};
  for (uint32_t period : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 13u, 31u}) {
    resetBoard();
    run("grabstore", {"saved.bmp", "/w64", "/h48"});  // a picture for grabrestore
    run("grabstore", {"saved.raw"});
    store_.machine().setRefusePeriod(period);
    for (const Job& job : jobs()) {
      if (std::string(job.tool) == "grabstore") continue;  // it would ask before overwriting
      ProgramResult r = run(job.tool, job.args, job.input);
      SCOPED_TRACE(describe(job) + ", every " + std::to_string(period) + "th request refused");
      ASSERT_TRUE(r.status == 0 || r.status == 1) << "ended by a signal or a hang: " << r.status;
      EXPECT_EQ(r.errors, "");
      if (r.status == 1) {
        EXPECT_TRUE(r.output == bindingFailures[0] || r.output == bindingFailures[1]) << r.output;
      }
    }
    std::filesystem::remove(path("saved.bmp"));
    std::filesystem::remove(path("saved.raw"));
    for (const Job& job : jobs()) {
      if (std::string(job.tool) != "grabstore") continue;
      ProgramResult r = run(job.tool, job.args, job.input);
      ASSERT_TRUE(r.status == 0 || r.status == 1) << describe(job) << " every " << period << ": " << r.status;
      EXPECT_EQ(r.errors, "");
    }
  }
}

// The third request of a binding reads registers 0 and 1; refused, its all-ones stand-in must not
// be written back as the board's format, page and precision.
TEST_F(FaultTools, ARegisterWordThatCouldNotBeReadIsNotWrittenBack) {
  resetBoard();
  store_.setReg(0, 0x02);
  store_.setReg(1, 0x01);
  store_.machine().setRefusePeriod(3);
  ProgramResult r = run("grabstore", {"saved.raw"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(registers() & 0xFFFF, 0x0102u);
}

TEST_F(FaultTools, ARemovedBoardCannotBeBound) {
  resetBoard();
  store_.machine().setFault(Fault::BoardRemoved, true);
  for (const Job& job : jobs()) {
    ProgramResult r = run(job.tool, job.args, job.input);
    EXPECT_EQ(r.output, expected::kUnplugged) << describe(job);
    EXPECT_EQ(r.status, 1) << describe(job);
  }
}

// Opens the writing end of a FIFO once its reader has opened it; -1 after 10 s.
int openFifoForWriting(const std::string& fifo) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, 0);
      return fd;
    }
    std::this_thread::yield();
  }
  return -1;
}

// A script tool draws, the board leaves the bus while it waits for the next line, and it goes on:
// it ends normally and nothing it drew afterwards reached the board.
TEST_F(FaultTools, ABoardRemovedUnderARunningScriptTakesNoMoreDrawing) {
  resetBoard();
  std::memset(store_.frame(), 0, kWindowSize);
  const std::string fifo = path("script");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ProgramResult result;
  std::thread program([&] { result = run("grabpaint", {"script"}); });
  int fd = openFifoForWriting(fifo);
  ASSERT_GE(fd, 0);
  const std::string first = "x:0\ny:0\nw:10\nh:10\ni:100\nfill\n";
  ASSERT_EQ(write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  const uint32_t lastPixel = pixelOffset(MemoryFormat::Mix, false, 9, 9);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (store_.frame()[lastPixel] != 100 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(store_.frame()[lastPixel], 100) << "the first fill is on the board";

  store_.machine().setFault(Fault::BoardRemoved, true);
  const std::string before = frameMemory();
  const std::string second = "x:20\ny:0\nw:10\nh:10\ni:200\nfill\nlist\n";
  EXPECT_EQ(write(fd, second.data(), second.size()), static_cast<ssize_t>(second.size()));
  ::close(fd);
  program.join();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.errors, "");
  EXPECT_NE(result.output.find("x:20\n"), std::string::npos) << "the script ran to its end";
  EXPECT_TRUE(frameMemory() == before) << "nothing drawn after the removal reached the board";
}

// grabstore binds, asks before overwriting, and the board leaves the bus before the answer: the
// registers then read all ones, which name no page inside the window, so the save fails with its
// message, the file stays as it was and the tool ends normally.
TEST_F(FaultTools, ABoardRemovedWhileGrabstoreAsksFailsTheSaveAndKeepsTheFile) {
  resetBoard();
  writeFile("saved.bmp", "old");
  TerminalSession session =
      runOnTerminal("grabstore", {{"saved.bmp", "/w64", "/h48"}, "", {{"LC_ALL", "C.UTF-8"}}, work_},
                    [this, typed = false](const std::string& output, int fd) mutable -> std::string {
                      if (typed || output.find("(Y/N)") == std::string::npos) return "";
                      typed = true;
                      store_.machine().setFault(Fault::BoardRemoved, true);
                      return waitForRawKeys(fd) ? "y" : "";
                    });
  EXPECT_EQ(session.result.status, 0);
  EXPECT_TRUE(session.echoRestored);
  EXPECT_TRUE(session.result.output.ends_with("\nファイルの確認: セーブの途中でエラーが発生しました。\n"))
      << session.result.output;
  EXPECT_EQ(readFile("saved.bmp"), "old");
}

}  // namespace
}  // namespace tessel::test

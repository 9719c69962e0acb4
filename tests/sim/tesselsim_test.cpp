// tesselsim as a user runs it: making, unplugging and inspecting the simulated machine.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>

#include "board/board_facts.h"
#include "sim/device.h"
#include "sim/faults.h"
#include "tests/support/sim_fixture.h"
#include "tests/tools/python_json.h"
#include "tests/tools/run_program.h"

namespace tessel::test {
namespace {

ProgramResult tesselsim(std::vector<std::string> arguments) {
  ProgramRun run;
  run.arguments = std::move(arguments);
  return runProgram("tesselsim", run);
}

TEST(Tesselsim, InitMakesTheMachineAsked) {
  SimStore store;
  ProgramResult init = tesselsim({"init", "--boards", "2", "--revision", "4", "--half-memory",
                                  "--no-averaging-unit", "--no-write-page"});
  ASSERT_EQ(init.status, 0) << init.errors;
  std::string error;
  auto machine = sim::Machine::open(store.dir(), error);
  ASSERT_TRUE(machine) << error;
  ASSERT_EQ(machine->boardCount(), 2u);
  const sim::BoardConfig& c = machine->board(1).config();
  EXPECT_EQ(c.revision, 4u);
  EXPECT_FALSE(c.fullMemory || c.averagingUnit || c.extendedUnit || c.writePage);
  EXPECT_EQ(machine->board(1).read(2, 1), board::kNoAveragingUnit) << "the probes answer as configured";

  ProgramResult status = tesselsim({"status"});
  ASSERT_EQ(status.status, 0);
  EXPECT_NE(status.output.find("board 1: revision 4, PCI 02:05.0, I/O base 0xD100"), std::string::npos)
      << status.output;
  EXPECT_NE(status.output.find("units: averaging none, write page none"), std::string::npos);
}

TEST(Tesselsim, UnplugAndPlugTheDriver) {
  SimStore store;
  ASSERT_EQ(tesselsim({"unplug"}).status, 0);
  std::string error;
  EXPECT_FALSE(sim::Device::open(board::kNtDeviceName, store.sharedMachine(), &error));
  EXPECT_NE(tesselsim({"status"}).output.find("driver:  unloaded"), std::string::npos);
  ASSERT_EQ(tesselsim({"plug"}).status, 0);
  EXPECT_TRUE(sim::Device::open(board::kNtDeviceName, store.sharedMachine(), &error));
}

// Faults switched by tesselsim act on the store every process shares, and status and the listing
// show them.
TEST(Tesselsim, FaultsAreSwitchedListedAndShown) {
  SimStore store;
  ProgramResult list = tesselsim({"fault"});
  ASSERT_EQ(list.status, 0) << list.errors;
  for (const sim::FaultInfo& fault : sim::faultCatalogue())
    EXPECT_NE(list.output.find(std::string(fault.name)), std::string::npos) << fault.name;
  EXPECT_NE(tesselsim({"status"}).output.find("faults:  none\n"), std::string::npos);

  const std::vector<std::pair<std::vector<std::string>, std::string>> switches = {
      {{"fault", "capture-stuck"}, "tesselsim: capture-stuck on\n"},
      {{"fault", "write-page-lost", "on"}, "tesselsim: write-page-lost on\n"},
      {{"fault", "refuse-requests", "3"}, "tesselsim: refuse-requests every 3rd request\n"},
  };
  for (const auto& [command, said] : switches) {
    ProgramResult r = tesselsim(command);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.output, said);
  }
  EXPECT_TRUE(store.machine().faultOn(sim::Fault::CaptureStuck));
  EXPECT_EQ(store.reg(3), 0x00) << "this process's board lost its write page too";
  EXPECT_EQ(store.machine().refusePeriod(), 3u);
  EXPECT_NE(
      tesselsim({"status"})
          .output.find("faults:  capture-stuck, refuse-requests (every 3rd request), write-page-lost\n"),
      std::string::npos);
  list = tesselsim({"fault"});
  EXPECT_NE(list.output.find("capture-stuck        on\n"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("field-stopped        off\n"), std::string::npos) << list.output;

  for (const auto& command : std::vector<std::vector<std::string>>{{"fault", "capture-stuck", "off"},
                                                                   {"fault", "write-page-lost", "off"},
                                                                   {"fault", "refuse-requests", "off"}})
    EXPECT_EQ(tesselsim(command).status, 0);
  EXPECT_NE(tesselsim({"status"}).output.find("faults:  none\n"), std::string::npos);
  EXPECT_EQ(tesselsim({"fault", "refuse-requests", "every"}).output,
            "tesselsim: refuse-requests every request\n");
  ASSERT_EQ(tesselsim({"init"}).status, 0);
  EXPECT_NE(tesselsim({"status"}).output.find("faults:  none\n"), std::string::npos)
      << "a new machine has none";

  ProgramResult help = tesselsim({"--help"});
  for (const sim::FaultInfo& fault : sim::faultCatalogue())
    EXPECT_NE(help.output.find("  " + std::string(fault.name)), std::string::npos) << fault.name;
}

TEST(Tesselsim, DumpWritesThePageAsMemoryHoldsIt) {
  SimStore store;
  uint8_t* page2 = store.frame() + 2 * board::kPageSize;
  for (uint32_t line = 0; line < 512; ++line)
    for (uint32_t x = 0; x < 1024; ++x) page2[line * 1024 + x] = static_cast<uint8_t>(line * 7 + x);
  std::string path = store.dir() + "/page.pgm";
  ProgramResult dump = tesselsim({"dump", path, "--page", "2"});
  ASSERT_EQ(dump.status, 0) << dump.errors;
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string header = "P5\n640 512\n255\n";
  ASSERT_EQ(bytes.size(), header.size() + 640 * 512);
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  for (uint32_t line = 0; line < 512; ++line)
    ASSERT_EQ(0, std::memcmp(bytes.data() + header.size() + line * 640, page2 + line * 1024, 640)) << line;
}

TEST(Tesselsim, BadCommandLinesAreUsageErrorsAndFailuresFail) {
  SimStore store;
  // A command line that cannot be read: status 2, nothing done, as tesselctl's.
  const std::vector<std::vector<std::string>> usageErrors = {
      {"frobnicate"},
      {"--colour"},
      {"--colour", "status"},
      {"init", "--boards", "9"},
      {"init", "--boards", "x"},
      {"init", "--colour"},
      {"fault", "no-such-fault"},
      {"fault", "capture-stuck", "yes"},
      {"fault", "refuse-requests", "0"},
      {"fault", "refuse-requests", "sometimes"},
      {"fault", "capture-stuck", "on", "now"},
      {"unplug", "now"},
      {"status", "--colour"},
      {"status", "--json", "now"},
      {"input", "flat", "2000"},
      {"input", "--colour", "scene"},
      {"engine", "--now"},
      {"dump"},
      {"dump", "x", "--page", "4"},
      {"dump", "x", "--colour"},
  };
  for (const auto& arguments : usageErrors) {
    ProgramResult result = tesselsim(arguments);
    EXPECT_EQ(result.status, 2) << arguments[0] << " " << arguments.back();
    EXPECT_EQ(result.errors.rfind("tesselsim: ", 0), 0u) << result.errors;
  }
  EXPECT_EQ(store.machine().faults(), 0u) << "a refused fault command changes nothing";
  EXPECT_EQ(store.machine().refusePeriod(), 0u);
  // What was asked failed: status 1.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"dump", store.dir() + "/no/such/dir/x.pgm"}, {"dump", "x.pgm", "--board", "3"}}) {
    ProgramResult result = tesselsim(arguments);
    EXPECT_EQ(result.status, 1) << arguments.back();
    EXPECT_EQ(result.errors.rfind("tesselsim: ", 0), 0u) << result.errors;
  }
  EXPECT_EQ(tesselsim({}).status, 2) << "no command: usage on standard error";
  ProgramResult help = tesselsim({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("status [--json]"), std::string::npos);
  EXPECT_EQ(tesselsim({"status", "--help"}).status, 0) << "--help anywhere answers alone";
}

TEST(Tesselsim, VersionAndStatusJsonForPrograms) {
  sim::MachineConfig config = SimStore::defaultConfig();
  config.boardCount = 2;
  config.board.revision = 4;
  config.board.fullMemory = false;
  SimStore store(config);
  ProgramResult version = tesselsim({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "tesselsim (Tessel) 1.0.0\n");
  EXPECT_EQ(tesselsim({"init", "--version"}).output, version.output) << "anywhere, as tesselctl's";

  store.setReg(0, static_cast<uint8_t>(TESSEL_FORMAT_SEPARATE_ODD | TESSEL_DISPLAY_LIVE), 1);
  store.setReg(1, TESSEL_REG1_TEN_BIT | TESSEL_REG1_LATCH, 1);
  ASSERT_EQ(tesselsim({"input", "flat", "321", "--board", "1"}).status, 0);
  ASSERT_EQ(tesselsim({"fault", "write-page-lost", "on"}).status, 0);
  ProgramResult status = tesselsim({"status", "--json"});
  ASSERT_EQ(status.status, 0) << status.errors;
  const std::vector<std::string> lines = pythonJson(
      store.dir(), status.output,
      {"d['store'] == sys.argv[0].rsplit('/', 1)[0], d['driver_loaded'], d['clock'], "
       "d['faults']['write-page-lost'], "
       "d['faults']['board-removed'], len(d['boards'])",
       "[(b['index'], b['revision'], b['io_base'], b['memory'], b['units']['full_memory']) for b in "
       "d['boards']]",
       "' '.join(str(d['boards'][1][k]) for k in ('memory_format', 'display_source', 'precision', 'capture', "
       "'input'))"});
  ASSERT_EQ(lines.size(), 3u) << status.output;
  EXPECT_EQ(lines[0], "True True fast on off 2");
  EXPECT_EQ(lines[1], "[(0, 4, 'D000', 1048576, False), (1, 4, 'D100', 1048576, False)]");
  EXPECT_EQ(lines[2], "odd live 10 idle {'kind': 'flat', 'level': 321}");
}

TEST(Tesselsim, StatusLooksWithoutMovingTheFastClock) {
  SimStore store;
  store.setReg(0, 0x03);  // a continuous capture: status shows it running
  const sim::BoardRecord* record = &store.machine().board(0).record();
  uint64_t reads = record->registerReads;
  ProgramResult status = tesselsim({"status"});
  ASSERT_EQ(status.status, 0) << status.errors;
  EXPECT_NE(status.output.find("capture running"), std::string::npos) << status.output;
  EXPECT_NE(status.output.find("engine:  none needed (with the fast clock"), std::string::npos)
      << "a running capture and its engine are told alike: " << status.output;
  EXPECT_EQ(record->registerReads, reads) << "status read register 0 as a program polling it would";
}

// A program that says something while it has the store open, started with one standard
// descriptor closed: what it says must go nowhere, never into the board's file.
TEST(Tesselsim, MessagesWithAStandardDescriptorClosedNeverLandInTheBoard) {
  struct Case {
    const char* what;
    int closed;
    std::vector<std::string> command;
    std::string input;
  };
  const std::vector<Case> cases = {
      {"an error while the store is open", 2, {"tesselsim", "dump", "/no/such/dir/x.pgm"}, ""},
      {"output flushed at the end, the library's store still open",
       1,
       {"grabpaint"},
       "w:1\nh:1\ni:255\nm:0\nlist\nfill\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimStore store;
    store.frame()[0] = 0x77;
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(write(input[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    close(input[1]);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(input[0], 0);
      close(input[0]);
      close(c.closed);
      std::string path = programPath(c.command[0]);
      std::vector<char*> argv;
      std::vector<std::string> arguments = c.command;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(path.c_str(), argv.data());
      _exit(127);
    }
    close(input[0]);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) != 127);
    std::string error;
    auto machine = sim::Machine::open(store.dir(), error);
    ASSERT_TRUE(machine) << "the board file is intact: " << error;
    EXPECT_EQ(machine->board(0).frameMemory()[0], c.command[0] == "grabpaint" ? 0x88 : 0x77)
        << "the program still works on the board";
  }
}

TEST(Tesselsim, AStoreOfAnotherVersionIsReportedWithWhatToDo) {
  SimStore store;
  {
    std::fstream machine(store.dir() + "/machine", std::ios::in | std::ios::out | std::ios::binary);
    machine.seekp(offsetof(sim::StoreHeader, version));
    uint32_t older = sim::kStoreVersion - 1;
    machine.write(reinterpret_cast<const char*>(&older), sizeof older);
  }
  ProgramResult status = tesselsim({"status"});
  EXPECT_EQ(status.status, 1);
  EXPECT_EQ(status.errors, "tesselsim: the simulated board's file " + store.dir() +
                               "/machine was made by a different version of the simulator (store version " +
                               std::to_string(sim::kStoreVersion - 1) + ", this simulator uses " +
                               std::to_string(sim::kStoreVersion) + "); run 'tesselsim init'\n");
  ASSERT_EQ(tesselsim({"init"}).status, 0);
  EXPECT_EQ(tesselsim({"status"}).status, 0);
}

TEST(Tesselsim, AStoreThatIsNotTheUsersIsRefused) {
  SimStore store;
  std::string open = store.dir() + "/open";
  ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
  chmod(open.c_str(), 0755);
  ProgramRun run;
  run.arguments = {"status"};
  run.environment = {{"TESSEL_SIM_DIR", open}};
  ProgramResult result = runProgram("tesselsim", run);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors.find("open to other users"), std::string::npos) << result.errors;
}

// Captures one frame in 8-bit Mix into page 0 (fast clock) and returns the byte at (x, y).
uint8_t capturedAt(SimStore& store, uint32_t x, uint32_t y, bool tenBit = false) {
  sim::Board& board = store.machine().board(0);
  board.write(1, tenBit ? board::kTenBitPrecision : 0, 1);
  board.write(0, board::kCaptureStart, 1);
  while (board.read(0, 1) & board::kCaptureStart) {
  }
  return store.frame()[y * (tenBit ? 2048 : 1024) + x * (tenBit ? 2 : 1)];
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(Tesselsim, InputChoosesWhatTheBoardCapturesAndStatusShowsIt) {
  SimStore store;
  EXPECT_NE(tesselsim({"status"}).output.find("  input: scene (grey ramp, moving disc, noise)"),
            std::string::npos)
      << "a new board looks at the scene";

  ProgramResult flat = tesselsim({"input", "flat", "700"});
  ASSERT_EQ(flat.status, 0) << flat.errors;
  EXPECT_EQ(flat.output, "tesselsim: board 0 input: flat 700\n");
  EXPECT_NE(tesselsim({"status"}).output.find("  input: flat 700\n"), std::string::npos);
  EXPECT_EQ(capturedAt(store, 10, 10), 700 >> 2);

  // An 8-bit PGM (3 x 2, with a comment) lands at the top left, the rest is black.
  std::string pgm = store.dir() + "/small.pgm";
  writeFile(pgm, std::string("P5\n# a comment\n3 2\n255\n") + std::string("\x00\x7f\xff\x10\x20\x30", 6));
  ProgramResult file = tesselsim({"input", "file", pgm});
  ASSERT_EQ(file.status, 0) << file.errors;
  EXPECT_NE(tesselsim({"status"}).output.find("  input: picture " + pgm + "\n"), std::string::npos);
  const uint8_t expected[2][4] = {{0x00, 0x7F, 0xFF, 0}, {0x10, 0x20, 0x30, 0}};
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(capturedAt(store, x, y), expected[y][x]) << x << "," << y;
  EXPECT_EQ(capturedAt(store, 0, 2), 0);

  // A 10-bit picture (PGM with maximum 1023) keeps every level in 10-bit precision.
  std::string deep = store.dir() + "/deep.pgm";
  writeFile(deep, std::string("P5 2 1 1023\n") + std::string("\x03\xff\x01\x02", 4));
  ASSERT_EQ(tesselsim({"input", "file", deep}).status, 0);
  capturedAt(store, 0, 0, true);
  const uint8_t* line = store.frame();
  EXPECT_EQ(line[0] | line[1] << 8, 1023);
  EXPECT_EQ(line[2] | line[3] << 8, 258);

  // PNG, through libpng: a grey picture, each level as it is stored.
  std::string png = store.dir() + "/grey.png";
  const uint8_t pixels[4] = {0, 90, 180, 255};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 2;
  image.format = PNG_FORMAT_GRAY;
  ASSERT_TRUE(png_image_write_to_file(&image, png.c_str(), 0, pixels, 0, nullptr));
  ASSERT_EQ(tesselsim({"input", "file", png}).status, 0);
  EXPECT_EQ(capturedAt(store, 1, 0), 90);
  EXPECT_EQ(capturedAt(store, 0, 1), 180);
  EXPECT_EQ(capturedAt(store, 1, 1), 255);

  ASSERT_EQ(tesselsim({"input", "scene"}).status, 0);
  EXPECT_NE(tesselsim({"status"}).output.find("  input: scene"), std::string::npos);

  std::string notPicture = store.dir() + "/notes.txt";
  writeFile(notPicture, "hello");
  std::string cut = store.dir() + "/cut.pgm";
  writeFile(cut, "P5 640 480 255\n\x01\x02");
  // Usage errors (2) and pictures or boards that are not there (1).
  const std::vector<std::pair<std::vector<std::string>, int>> refused = {
      {{"input"}, 2},
      {{"input", "flat"}, 2},
      {{"input", "flat", "1024"}, 2},
      {{"input", "flat", "-1"}, 2},
      {{"input", "file"}, 2},
      {{"input", "file", store.dir() + "/missing.png"}, 1},
      {{"input", "file", notPicture}, 1},
      {{"input", "file", cut}, 1},
      {{"input", "scene", "--board", "3"}, 1},
      {{"input", "colour"}, 2},
  };
  for (const auto& [arguments, exitStatus] : refused) {
    ProgramResult result = tesselsim(arguments);
    EXPECT_EQ(result.status, exitStatus) << arguments.back();
    EXPECT_EQ(result.errors.rfind("tesselsim: ", 0), 0u) << result.errors;
  }
  EXPECT_NE(tesselsim({"status"}).output.find("  input: scene"), std::string::npos)
      << "refusals change nothing";
}

}  // namespace
}  // namespace tessel::test

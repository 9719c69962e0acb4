// tesselsim: configures and inspects the simulated board.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board_facts.h"
#include "platform/backend.h"
#include "platform/pci/sysfs_devices.h"
#include "sim/capture_engine.h"
#include "sim/faults.h"
#include "sim/machine.h"
#include "sim/picture_file.h"

using namespace tessel;
using namespace tessel::sim;

namespace {

const char* const kUsage =
    "usage: tesselsim COMMAND [OPTIONS]\n"
    "\n"
    "The simulated Tessel board that the kit uses when no real board is present.\n"
    "Its state lives in $TESSEL_SIM_DIR, else $XDG_RUNTIME_DIR/tessel-sim, else /tmp/tessel-sim-UID.\n"
    "\n"
    "commands:\n"
    "  init [--boards N] [--revision R] [--no-averaging-unit] [--no-extended-unit]\n"
    "       [--no-write-page] [--half-memory] [--fast-clock]\n"
    "                 make a fresh machine (default: one board, revision 5, all units)\n"
    "  unplug         unload the driver: opening the device fails\n"
    "  plug           load the driver again\n"
    "  status [--json]\n"
    "                 show the configuration, the faults that are on, the capture engine\n"
    "                 (started again if a capture runs without it) and the registers\n"
    "  fault [NAME [on|off]]\n"
    "                 make the board fail on purpose as a fault below says (NAME alone:\n"
    "                 on; several can be on at once); with no NAME, list them all with\n"
    "                 their state\n"
    "  dump FILE [--board N] [--page P]\n"
    "                 write an access page (default 0) as an 8-bit PGM picture: its 512\n"
    "                 memory lines as the memory holds them, 640 pixels each\n"
    "  input scene|flat LEVEL|file PICTURE [--board N]\n"
    "                 choose the board's video input (default board 0): the generated scene\n"
    "                 (grey ramp, a moving disc, noise; the default), a flat 10-bit LEVEL\n"
    "                 (0-1023, no noise) or a PGM or PNG picture, laid at the top left of\n"
    "                 the 640 x 512 frame\n"
    "  engine [--detach]\n"
    "                 run the capture engine, which the board starts itself when a capture\n"
    "                 needs it; it ends when no capture runs\n"
    "  monitor [--board N]\n"
    "                 a window showing the board's video output, as register 0 selects it\n"
    "\n"
    "options: --help, --version\n"
    "exit status: 0 done, 1 what was asked failed, 2 usage error (nothing was done)\n";

// The faults' part of the usage, from the catalogue.
void printFaultHelp(std::FILE* out) {
  std::fputs("\nfaults (tesselsim fault NAME [on|off]; a new machine has none on):\n", out);
  for (const FaultInfo& fault : faultCatalogue()) {
    std::string name(fault.name);
    if (!fault.bit) name += " every|N|off";
    std::fprintf(out, "  %s\n", name.c_str());
    std::string effect(fault.effect);
    for (size_t start = 0; start < effect.size();) {
      size_t end = effect.find('\n', start);
      if (end == std::string::npos) end = effect.size();
      std::fprintf(out, "      %s\n", effect.substr(start, end - start).c_str());
      start = end + 1;
    }
  }
}

// The exit statuses, as tesselctl's: 1 when what was asked failed, 2 for a command line that
// cannot be read (nothing was done).
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

int fail(const std::string& message) {
  std::fprintf(stderr, "tesselsim: %s\n", message.c_str());
  return kFailed;
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "tesselsim: %s\n", message.c_str());
  return kUsageError;
}

bool parseNumber(const char* text, long low, long high, uint32_t& out) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 0);
  if (end == text || *end != '\0' || value < low || value > high) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

int init(int argc, char** argv) {
  MachineConfig config;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--boards" || arg == "--revision") && i + 1 < argc) {
      const char* value = argv[++i];
      bool ok = arg == "--boards" ? parseNumber(value, 1, kMaxBoards, config.boardCount)
                                  : parseNumber(value, 0, 255, config.board.revision);
      if (!ok) return usageError("bad value for " + arg + ": " + value);
    } else if (arg == "--no-averaging-unit") {
      config.board.averagingUnit = 0;
      config.board.extendedUnit = 0;
    } else if (arg == "--no-extended-unit") {
      config.board.extendedUnit = 0;
    } else if (arg == "--no-write-page") {
      config.board.writePage = 0;
    } else if (arg == "--half-memory") {
      config.board.fullMemory = 0;
    } else if (arg == "--fast-clock") {
      config.clock = ClockMode::Fast;
    } else {
      return usageError("unknown option for init: " + arg);
    }
  }
  std::string error;
  if (!Machine::initialise(storeDirectory(), config, error)) return fail(error);
  std::printf("tesselsim: new machine in %s: %u board%s, revision %u\n", storeDirectory().c_str(),
              config.boardCount, config.boardCount == 1 ? "" : "s", config.board.revision);
  return 0;
}

int plug(bool plugged) {
  std::string error;
  auto machine = Machine::open(storeDirectory(), error);
  if (!machine) return fail(error);
  machine->setPlugged(plugged);
  std::printf("tesselsim: driver %s\n", plugged ? "loaded" : "unloaded");
  return 0;
}

std::string describeInput(const InputRecord& input) {
  switch (static_cast<InputKind>(input.kind)) {
    case InputKind::Flat:
      return "flat " + std::to_string(input.level);
    case InputKind::Picture:
      return std::string("picture ") + input.name;
    default:
      return "scene (grey ramp, moving disc, noise)";
  }
}

std::string describeCapture(Board& board, uint8_t r0) {
  if ((r0 & board::kCaptureStart) == 0) return "idle";
  CaptureRecord c = board.capture();
  bool continuous = (board.writtenRegisters() & board::kContinuousCapture) != 0;
  std::string text = continuous ? "running, continuous" : "running, one shot";
  if (c.mode == static_cast<uint32_t>(CaptureMode::Mean))
    text += ", averaging " + std::to_string(c.frames) + " frames";
  if (c.mode == static_cast<uint32_t>(CaptureMode::Sum))
    text += ", integrating " + std::to_string(c.frames) + " frames";
  return text;
}

// Real boards on the PCI bus, which the kit's programs use instead of this simulated board unless
// TESSEL_BACKEND=sim keeps them here: said first, so that nobody reads the simulation's registers
// believing they are the board's.
void printRealBoards() {
  const std::string root = platform::pci::sysfsRoot();
  const auto boards = platform::pci::boardDevices(platform::pci::listPciDevices(root));
  if (boards.empty()) return;
  std::string addresses;
  for (const auto& b : boards) addresses += (addresses.empty() ? "" : ", ") + b.address.text();
  std::printf("real board%s: %s under %s/bus/pci/devices\n", boards.size() == 1 ? "" : "s", addresses.c_str(),
              root.c_str());
  std::printf("  %s\n",
              platform::systemBackend() == platform::Backend::Pci
                  ? "the kit's programs use it, not this simulated board (TESSEL_BACKEND=sim keeps them here)"
                  : "TESSEL_BACKEND=sim keeps the kit's programs on this simulated board");
}

// The capture engine as status shows it. Looking at the board is using it: a capture that runs
// without its engine (killed, say) gets it back here, as at every open of the board's device.
std::string describeEngine(Machine& machine) {
  std::string failure;
  bool served = superviseCaptureEngine(machine, failure);
  pid_t engine = captureEnginePid(machine.directory());
  if (engine > 0) return "running, process " + std::to_string(engine);
  if (engine < 0) return "running";
  if (machine.clock() == ClockMode::Fast)
    return "none needed (with the fast clock captures advance with reads)";
  if (!served) return "not running, and a capture runs: " + failure;
  return "not running (no capture runs)";
}

// A string as a JSON string: the store's path and a picture's file name may hold any byte but
// NUL; control characters are escaped, the rest passes as it is.
std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string hexText(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

const char* boolean(bool value) { return value ? "true" : "false"; }

// The status for a program: one JSON object, the board fields under tesselctl's names and words.
std::string statusJson(Machine& machine) {
  static const char* const kFormats[] = {"mix", "even", "odd", "frame"};
  static const char* const kSources[] = {"none", "live", "frame", "superimpose"};
  std::string faults;
  for (const FaultInfo& f : faultCatalogue())
    faults += std::string(faults.empty() ? "" : ", ") + jsonString(f.name) + ": " +
              jsonString(faultState(f, machine.faults(), machine.refusePeriod()));
  std::string realBoards;
  for (const auto& b : platform::pci::boardDevices(platform::pci::listPciDevices(platform::pci::sysfsRoot())))
    realBoards += std::string(realBoards.empty() ? "" : ", ") + jsonString(b.address.text());
  std::string text = "{\n";
  text += "  \"store\": " + jsonString(machine.directory()) + ",\n";
  text += "  \"driver_loaded\": " + std::string(boolean(machine.plugged())) + ",\n";
  text += "  \"clock\": \"" + std::string(machine.clock() == ClockMode::Fast ? "fast" : "real") + "\",\n";
  text += "  \"engine\": " + jsonString(describeEngine(machine)) + ",\n";
  text += "  \"faults\": {" + faults + "},\n";
  text += "  \"real_boards\": [" + realBoards + "],\n";
  text += "  \"boards\": [";
  for (uint32_t i = 0; i < machine.boardCount(); ++i) {
    Board& board = machine.board(i);
    const BoardConfig& c = board.config();
    const uint32_t regs = board.peek(0, 4);  // looking must not move the fast clock
    const uint8_t r0 = regs & 0xFF, r1 = (regs >> 8) & 0xFF;
    const InputRecord input = board.input();
    std::string inputText;
    switch (static_cast<InputKind>(input.kind)) {
      case InputKind::Flat:
        inputText = "{\"kind\": \"flat\", \"level\": " + std::to_string(input.level) + "}";
        break;
      case InputKind::Picture:
        inputText = "{\"kind\": \"picture\", \"file\": " + jsonString(input.name) + "}";
        break;
      default:
        inputText = "{\"kind\": \"scene\"}";
    }
    char pci[16];
    std::snprintf(pci, sizeof pci, "%02x:%02x.0", pciBusOf(i), pciDeviceOf(i));
    text +=
        std::string(i == 0 ? "\n" : ",\n") + "    {\n" + "      \"index\": " + std::to_string(i) + ",\n" +
        "      \"revision\": " + std::to_string(c.revision) + ",\n" + "      \"pci\": \"" + pci + "\",\n" +
        "      \"io_base\": \"" + hexText(ioBaseOf(i), 4) + "\",\n" + "      \"physical_base\": \"" +
        hexText(physicalBaseOf(i), 8) + "\",\n" +
        "      \"memory\": " + std::to_string(c.fullMemory ? board::kWindowSize : board::kWindowSize / 2) +
        ",\n" + "      \"units\": {\"averaging\": " + boolean(c.averagingUnit) +
        ", \"extended_counts\": " + boolean(c.averagingUnit && c.extendedUnit) +
        ", \"write_page\": " + boolean(c.writePage) + ", \"full_memory\": " + boolean(c.fullMemory) + "},\n" +
        "      \"registers\": [" + std::to_string(r0) + ", " + std::to_string(r1) + ", " +
        std::to_string((regs >> 16) & 0xFF) + ", " + std::to_string(regs >> 24) + "],\n" +
        "      \"memory_format\": \"" + kFormats[(r0 >> 1) & 3] + "\",\n" + "      \"display_source\": \"" +
        kSources[(r0 >> 3) & 3] + "\",\n" + "      \"access_page\": " + std::to_string(r1 & 3) + ",\n" +
        "      \"precision\": " + ((r1 & 0x10) ? "10" : "8") + ",\n" +
        "      \"capture\": " + jsonString(describeCapture(board, r0)) + ",\n" +
        "      \"input\": " + inputText + "\n" + "    }";
  }
  text += machine.boardCount() == 0 ? "]\n}\n" : "\n  ]\n}\n";
  return text;
}

int status(bool json) {
  if (json) {
    std::string error;
    auto machine = Machine::open(storeDirectory(), error);
    if (!machine) return fail(error);
    const std::string text = statusJson(*machine);
    std::fputs(text.c_str(), stdout);
    return 0;
  }
  printRealBoards();
  std::string error;
  auto machine = Machine::open(storeDirectory(), error);
  if (!machine) return fail(error);
  std::printf("store:   %s\n", machine->directory().c_str());
  std::printf("driver:  %s\n", machine->plugged() ? "loaded" : "unloaded (tesselsim plug)");
  std::printf("faults:  %s\n", describeFaults(machine->faults(), machine->refusePeriod()).c_str());
  std::printf("engine:  %s\n", describeEngine(*machine).c_str());
  std::printf("clock:   %s\n", machine->clock() == ClockMode::Fast ? "fast (fields advance with reads)"
                                                                   : "real (59.94 fields a second)");
  for (uint32_t i = 0; i < machine->boardCount(); ++i) {
    Board& board = machine->board(i);
    const BoardConfig& c = board.config();
    uint32_t regs = board.peek(0, 4);  // looking must not move the fast clock
    std::printf("board %u: revision %u, PCI %02x:%02x.0, I/O base 0x%04X, memory 0x%08X, %s memory\n", i,
                c.revision, pciBusOf(i), pciDeviceOf(i), ioBaseOf(i), physicalBaseOf(i),
                c.fullMemory ? "full" : "half");
    std::printf("  units: averaging %s, write page %s\n",
                c.averagingUnit ? (c.extendedUnit ? "up to 256 frames" : "up to 64 frames") : "none",
                c.writePage ? "present" : "none");
    uint8_t r0 = regs & 0xFF, r1 = (regs >> 8) & 0xFF;
    static const char* const kFormats[] = {"mix", "separate even", "separate odd", "separate frame"};
    static const char* const kSources[] = {"none", "live input", "frame memory", "both"};
    std::printf("  registers: 0x%02X 0x%02X 0x%02X 0x%02X\n", r0, r1, (regs >> 16) & 0xFF, regs >> 24);
    std::printf("  memory format %s, display %s, access page %u, %s precision, capture %s\n",
                kFormats[(r0 >> 1) & 3], kSources[(r0 >> 3) & 3], r1 & 3, (r1 & 0x10) ? "10-bit" : "8-bit",
                describeCapture(board, r0).c_str());
    std::printf("  input: %s\n", describeInput(board.input()).c_str());
  }
  return 0;
}

// tesselsim fault [NAME [on|off]]; refuse-requests takes every|N|off.
int fault(int argc, char** argv) {
  std::string error;
  auto machine = Machine::open(storeDirectory(), error);
  if (!machine) return fail(error);
  if (argc == 2) {
    for (const FaultInfo& f : faultCatalogue())
      std::printf("%-20s %s\n", std::string(f.name).c_str(),
                  faultState(f, machine->faults(), machine->refusePeriod()).c_str());
    return 0;
  }
  if (argc > 4) return usageError("fault takes a name and a state (tesselsim --help)");
  const FaultInfo* f = findFault(argv[2]);
  if (f == nullptr) return usageError(std::string("unknown fault '") + argv[2] + "' (tesselsim --help)");
  std::string state = argc == 4 ? argv[3] : "on";
  if (f->bit) {
    if (state != "on" && state != "off")
      return usageError("fault " + std::string(f->name) + " is on or off, not " + state);
    machine->setFault(*f->bit, state == "on");
  } else {
    uint32_t period = 0;
    if (state == "on" || state == "every") {
      period = 1;
    } else if (state != "off" && !parseNumber(state.c_str(), 1, 0x7FFFFFFF, period)) {
      return usageError("fault " + std::string(f->name) +
                        " is every, a number N (every Nth request) or off, not " + state);
    }
    machine->setRefusePeriod(period);
  }
  std::printf("tesselsim: %s %s\n", std::string(f->name).c_str(),
              faultState(*f, machine->faults(), machine->refusePeriod()).c_str());
  return 0;
}

int input(int argc, char** argv) {
  uint32_t boardIndex = 0;
  std::vector<std::string> words;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--board" && i + 1 < argc) {
      if (!parseNumber(argv[++i], 0, kMaxBoards - 1, boardIndex))
        return usageError(std::string("bad value for --board: ") + argv[i]);
    } else if (arg.starts_with("--")) {
      return usageError("unknown option for input: " + arg);
    } else {
      words.push_back(arg);
    }
  }
  InputRecord record{};
  std::vector<uint16_t> picture;
  std::string error;
  if (words.size() == 1 && words[0] == "scene") {
    record.kind = static_cast<uint32_t>(InputKind::Scene);
  } else if (words.size() == 2 && words[0] == "flat") {
    if (!parseNumber(words[1].c_str(), 0, kMaxInputLevel, record.level))
      return usageError("a flat level is 0 to 1023: " + words[1]);
    record.kind = static_cast<uint32_t>(InputKind::Flat);
  } else if (words.size() == 2 && words[0] == "file") {
    if (!readPictureFile(words[1], picture, error)) return fail(error);
    record.kind = static_cast<uint32_t>(InputKind::Picture);
    std::snprintf(record.name, sizeof record.name, "%s", words[1].c_str());
  } else {
    return usageError("input takes scene, flat LEVEL or file PICTURE (tesselsim --help)");
  }
  auto machine = Machine::open(storeDirectory(), error);
  if (!machine) return fail(error);
  if (!machine->setInput(boardIndex, record, picture.empty() ? nullptr : &picture, error)) return fail(error);
  std::printf("tesselsim: board %u input: %s\n", boardIndex, describeInput(record).c_str());
  return 0;
}

int engine(int argc, char** argv) {
  bool detach = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--detach") != 0)
      return usageError(std::string("unknown option for engine: ") + argv[i]);
    detach = true;
  }
  std::string error;
  int status = runCaptureEngine(storeDirectory(), detach, error);
  if (status != 0) return fail(error);
  return 0;
}

int dump(int argc, char** argv) {
  const char* path = nullptr;
  uint32_t boardIndex = 0, page = 0;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--board" || arg == "--page") && i + 1 < argc) {
      const char* value = argv[++i];
      bool ok = arg == "--board" ? parseNumber(value, 0, kMaxBoards - 1, boardIndex)
                                 : parseNumber(value, 0, board::kPageCount - 1, page);
      if (!ok) return usageError("bad value for " + arg + ": " + value);
    } else if (path == nullptr && !arg.empty() && arg[0] != '-') {
      path = argv[i];
    } else {
      return usageError("unknown option for dump: " + arg);
    }
  }
  if (path == nullptr) return usageError("dump needs a file name (tesselsim --help)");
  std::string error;
  auto machine = Machine::open(storeDirectory(), error);
  if (!machine) return fail(error);
  if (boardIndex >= machine->boardCount()) return fail("there is no board " + std::to_string(boardIndex));
  const uint8_t* memory = machine->board(boardIndex).frameMemory() + page * board::kPageSize;
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return fail(std::string("cannot create ") + path + ": " + std::strerror(errno));
  bool ok = std::fprintf(file, "P5\n%u %u\n255\n", board::kVisiblePixels, 512u) > 0;
  for (uint32_t line = 0; line < 512 && ok; ++line)
    ok = std::fwrite(memory + line * board::kLinePitch, 1, board::kVisiblePixels, file) ==
         board::kVisiblePixels;
  ok = std::fclose(file) == 0 && ok;
  if (!ok) return fail(std::string("cannot write ") + path);
  std::printf("tesselsim: board %u page %u written to %s\n", boardIndex, page, path);
  return 0;
}

// The monitor is a windowed program of its own beside tesselsim, so that tesselsim starts without
// the window system.
int monitor(int argc, char** argv) {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return fail("cannot find the monitor program");
  std::string path(self, static_cast<size_t>(length));
  path = path.substr(0, path.rfind('/') + 1) + "tesselsim-monitor";
  std::vector<char*> arguments = {path.data()};
  for (int i = 2; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  execv(path.c_str(), arguments.data());
  return fail("cannot start " + path + ": " + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version anywhere before a "--" answer alone, as tesselctl's do; a command's own
  // arguments are the monitor's to read.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0 && std::strcmp(argv[1], "monitor") != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      printFaultHelp(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("tesselsim (Tessel) %s\n", TESSEL_VERSION);
      return 0;
    }
  }
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    printFaultHelp(stderr);
    return kUsageError;
  }
  std::string command = argv[1];
  if (command.starts_with("-")) return usageError("unknown option '" + command + "' (tesselsim --help)");
  if (command == "init") return init(argc, argv);
  if (command == "unplug" || command == "plug") {
    if (argc > 2) return usageError(command + " takes no options");
    return plug(command == "plug");
  }
  if (command == "status") {
    const bool json = argc > 2 && std::strcmp(argv[2], "--json") == 0;
    if (argc > (json ? 3 : 2))
      return usageError(std::string("status: unexpected '") + argv[json ? 3 : 2] + "'");
    return status(json);
  }
  if (command == "dump") return dump(argc, argv);
  if (command == "fault") return fault(argc, argv);
  if (command == "input") return input(argc, argv);
  if (command == "engine") return engine(argc, argv);
  if (command == "monitor") return monitor(argc, argv);
  return usageError("unknown command '" + command + "' (tesselsim --help)");
}

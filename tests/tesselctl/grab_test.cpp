// tesselctl grab as a user runs it on a simulated board: every file format read back (libpng, a
// PGM reader, grabstore's own files) equals frame memory in display order, in each memory format
// and precision; frames on standard output; existing files refused and kept; the JSON lines; the
// exit status when the disk is full or the directory takes no file; patterns refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "lib/core/frame_layout.h"
#include "lib/tessel.h"
#include "tests/support/command_output.h"
#include "tests/tesselctl/tesselctl_rig.h"

namespace tessel::test {
namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A grey picture as a file gave it back.
struct Picture {
  uint32_t width = 0, height = 0;
  uint32_t maxValue = 0;  // PGM
  std::vector<uint32_t> samples;
};

// One binary PGM from `bytes` at `at`, which moves past it; false when it is not one.
bool readPgm(const std::string& bytes, size_t& at, Picture& picture) {
  std::istringstream header(bytes.substr(at, 64));
  std::string magic;
  if (!(header >> magic >> picture.width >> picture.height >> picture.maxValue) || magic != "P5")
    return false;
  at += static_cast<size_t>(header.tellg()) + 1;  // the one blank after the maximum value
  const size_t sampleBytes = picture.maxValue > 255 ? 2 : 1;
  const size_t count = size_t{picture.width} * picture.height;
  if (bytes.size() - at < count * sampleBytes) return false;
  picture.samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at + i * sampleBytes);
    picture.samples[i] = sampleBytes == 2 ? uint32_t{p[0]} << 8 | p[1] : p[0];
  }
  at += count * sampleBytes;
  return true;
}

// A PNG through libpng, its samples as stored, and the sBIT grey value (0 without the chunk).
struct PngPicture : Picture {
  int bitDepth = 0;
  int colourType = -1;
  int significantBits = 0;
};

bool readPng(const std::string& path, PngPicture& picture) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool read = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    picture.bitDepth = png_get_bit_depth(png, info);
    picture.colourType = png_get_color_type(png, info);
    png_color_8p significant = nullptr;
    if (png_get_sBIT(png, info, &significant) != 0) picture.significantBits = significant->gray;
    png_bytepp rows = png_get_rows(png, info);
    for (uint32_t y = 0; y < picture.height; ++y)
      for (uint32_t x = 0; x < picture.width; ++x)
        picture.samples.push_back(picture.bitDepth == 16 ? uint32_t{rows[y][2 * x]} << 8 | rows[y][2 * x + 1]
                                                         : rows[y][x]);
    read = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return read;
}

class GrabRig : public CtlRig {
 public:
  GrabRig() : CtlRig(boardConfig(5)) {}

  ProgramResult grab(std::vector<std::string> args) {
    args.insert(args.begin(), "grab");
    return ctl(std::move(args));
  }
  void setFormat(uint8_t memoryFormat, bool tenBit) {
    store.setReg(0, static_cast<uint8_t>(memoryFormat | TESSEL_DISPLAY_MEMORY));
    store.setReg(1, tenBit ? static_cast<uint8_t>(TESSEL_REG1_TEN_BIT | TESSEL_REG1_LATCH) : 0);
  }
  // The frame that page 0 holds, in display order, at the precision it was stored in.
  std::vector<uint32_t> pageZeroFrame(uint8_t memoryFormat, bool tenBit) {
    const auto format = static_cast<MemoryFormat>(memoryFormat);
    std::vector<uint32_t> levels;
    const uint8_t* memory = store.frame();
    for (int32_t y = 0; y < lineCount(format); ++y)
      for (int32_t x = 0; x < kFrameWidth; ++x) {
        const uint8_t* p = memory + pixelOffset(format, tenBit, x, y);
        levels.push_back(tenBit ? (p[0] | p[1] << 8) & 0x3FF : p[0]);
      }
    return levels;
  }
  std::string path(const std::string& name) const { return store.dir() + "/" + name; }
  // The names in the store's directory that the grab could have written.
  std::vector<std::string> pictures() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(store.dir())) {
      const std::string name = entry.path().filename().string();
      for (const char* ext : {".png", ".pgm", ".bmp", ".raw", ".tmp"})
        if (name.ends_with(ext)) names.push_back(name);
      if (name.starts_with(".")) names.push_back(name);  // a hidden file left by a save
    }
    return names;
  }
};

struct FormatCase {
  uint8_t memoryFormat;
  bool tenBit;
};

// Every file format in every memory format and precision: the file's levels are frame memory's in
// display order; BMP and raw files are byte for byte what grabstore writes of the same frame.
TEST(TesselctlGrab, EveryFileFormatHoldsTheFrameInDisplayOrder) {
  GrabRig rig;  // the generated scene: every line differs
  for (const FormatCase c :
       {FormatCase{TESSEL_FORMAT_MIX, false}, FormatCase{TESSEL_FORMAT_MIX, true},
        FormatCase{TESSEL_FORMAT_SEPARATE_ODD, false}, FormatCase{TESSEL_FORMAT_SEPARATE_EVEN, true},
        FormatCase{TESSEL_FORMAT_SEPARATE_FRAME, false}, FormatCase{TESSEL_FORMAT_SEPARATE_FRAME, true}}) {
    for (const std::string ext : {"png", "pgm", "raw", "bmp"}) {
      SCOPED_TRACE("format " + std::to_string(c.memoryFormat) + (c.tenBit ? " 10-bit ." : " 8-bit .") + ext);
      rig.setFormat(c.memoryFormat, c.tenBit);
      const std::string name = std::to_string(c.memoryFormat) + "-" + std::to_string(c.tenBit) + "." + ext;
      ProgramResult r = rig.grab({"-o", name});
      if (ext == "bmp" && c.tenBit) {
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.errors.find("8-bit"), std::string::npos) << r.errors;
        EXPECT_FALSE(fs::exists(rig.path(name)));
        continue;
      }
      ASSERT_EQ(r.status, 0) << r.errors;
      const std::vector<uint32_t> expected = rig.pageZeroFrame(c.memoryFormat, c.tenBit);
      const uint32_t lines =
          c.memoryFormat == TESSEL_FORMAT_MIX || c.memoryFormat == TESSEL_FORMAT_SEPARATE_FRAME ? 512 : 256;
      ASSERT_EQ(expected.size(), 640u * lines);
      if (ext == "png") {
        PngPicture png;
        ASSERT_TRUE(readPng(rig.path(name), png));
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_GRAY);
        EXPECT_EQ(png.width, 640u);
        EXPECT_EQ(png.height, lines);
        EXPECT_EQ(png.bitDepth, c.tenBit ? 16 : 8);
        EXPECT_EQ(png.significantBits, c.tenBit ? 10 : 0);
        std::vector<uint32_t> levels;
        for (uint32_t sample : png.samples) {
          // The low 6 bits of a 16-bit sample repeat the top ones, so the full range stays full.
          if (c.tenBit) {
            EXPECT_EQ(sample & 0x3F, (sample >> 6) >> 4);
          }
          levels.push_back(c.tenBit ? sample >> 6 : sample);
        }
        EXPECT_EQ(levels, expected);
      } else if (ext == "pgm") {
        const std::string bytes = readFile(rig.path(name));
        Picture pgm;
        size_t at = 0;
        ASSERT_TRUE(readPgm(bytes, at, pgm));
        EXPECT_EQ(at, bytes.size());
        EXPECT_EQ(pgm.maxValue, c.tenBit ? 1023u : 255u);
        EXPECT_EQ(pgm.height, lines);
        EXPECT_EQ(pgm.samples, expected);
      } else {
        // grabstore saves the same frame memory: its file must be the same, byte for byte.
        const std::string store = "store-" + name;
        ProgramResult stored = runProgram("grabstore", {{rig.path(store)}, "", {}, rig.store.dir()});
        ASSERT_EQ(stored.status, 0) << stored.output;
        ASSERT_TRUE(fs::exists(rig.path(store))) << stored.output;
        EXPECT_TRUE(readFile(rig.path(name)) == readFile(rig.path(store)));
        if (ext == "raw") {
          const std::string raw = readFile(rig.path(name));
          ASSERT_EQ(raw.size(), expected.size() * (c.tenBit ? 2 : 1));
          std::vector<uint32_t> levels;
          for (size_t i = 0; i < expected.size(); ++i)
            levels.push_back(c.tenBit ? static_cast<uint8_t>(raw[2 * i]) |
                                            static_cast<uint8_t>(raw[2 * i + 1]) << 8
                                      : static_cast<uint8_t>(raw[i]));
          EXPECT_EQ(levels, expected);
        }
      }
    }
  }
}

// Frames on standard output are PGM pictures one after the other, streamed: a flat input gives
// its level everywhere, in 8-bit precision (the level's upper 8 bits) and in 10-bit.
TEST(TesselctlGrab, StandardOutputCarriesPgmFrames) {
  GrabRig rig;
  connectInput(rig.store, sim::InputKind::Flat, 601);
  for (const bool tenBit : {false, true}) {
    rig.setFormat(TESSEL_FORMAT_MIX, tenBit);
    ProgramResult r = rig.grab({"-n", "3", "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.errors;
    size_t at = 0;
    for (int frame = 0; frame < 3; ++frame) {
      Picture pgm;
      ASSERT_TRUE(readPgm(r.output, at, pgm)) << "frame " << frame;
      EXPECT_EQ(pgm.maxValue, tenBit ? 1023u : 255u);
      EXPECT_EQ(pgm.width, 640u);
      EXPECT_EQ(pgm.height, 512u);
      const uint32_t level = tenBit ? 601 : 601 >> 2;
      EXPECT_EQ(std::count(pgm.samples.begin(), pgm.samples.end(), level), 640 * 512) << "frame " << frame;
    }
    EXPECT_EQ(at, r.output.size());
    EXPECT_TRUE(rig.pictures().empty());
    // One report a frame on standard error.
    std::istringstream lines(r.errors);
    int reports = 0;
    const std::regex report(R"(sequence=\d+ timestamp=\d+\.\d{9} missed=\d+ file=-)");
    for (std::string line; std::getline(lines, line); ++reports)
      EXPECT_TRUE(std::regex_match(line, report)) << line;
    EXPECT_EQ(reports, 3);
  }
  // Through a shell pipe into a reader that counts the bytes of three frames.
  const std::string command = programPath("tesselctl") + " grab -n 3 -o - 2>/dev/null | wc -c";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char counted[32] = {};
  ASSERT_NE(std::fgets(counted, sizeof counted, pipe), nullptr);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(std::stoul(counted), 3u * (std::string("P5\n640 512\n1023\n").size() + 640 * 512 * 2));
}

// A file that exists is refused before anything is captured, and kept; --force replaces it.
TEST(TesselctlGrab, ExistingFilesAreRefusedUnlessForced) {
  GrabRig rig;
  std::ofstream(rig.path("old.png")) << "old picture";
  ProgramResult r = rig.grab({"-o", "old.png"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("old.png exists"), std::string::npos) << r.errors;
  EXPECT_EQ(readFile(rig.path("old.png")), "old picture");

  // The second of three names exists: none is written.
  std::ofstream(rig.path("s1.pgm")) << "second";
  r = rig.grab({"-n", "3", "-o", "s%d.pgm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(rig.path("s0.pgm")));
  EXPECT_FALSE(fs::exists(rig.path("s2.pgm")));
  EXPECT_EQ(readFile(rig.path("s1.pgm")), "second");

  // A symbolic link counts as a file, even one that leads nowhere.
  fs::create_symlink("nowhere.pgm", rig.path("link.pgm"));
  EXPECT_EQ(rig.grab({"-o", "link.pgm"}).status, 1);
  EXPECT_FALSE(fs::exists(rig.path("nowhere.pgm")));

  r = rig.grab({"--force", "-o", "old.png"});
  ASSERT_EQ(r.status, 0) << r.errors;
  PngPicture png;
  EXPECT_TRUE(readPng(rig.path("old.png"), png));
  r = rig.grab({"-n", "3", "-o", "s%d.pgm", "--force"});
  ASSERT_EQ(r.status, 0) << r.errors;
  for (const char* name : {"s0.pgm", "s1.pgm", "s2.pgm"}) {
    Picture pgm;
    size_t at = 0;
    EXPECT_TRUE(readPgm(readFile(rig.path(name)), at, pgm)) << name;
  }
}

struct FrameLine {
  uint64_t sequence = 0;
  int64_t timestamp = 0;
  uint32_t missed = 0;
  uint32_t width = 0, height = 0, bits = 0;
  std::string file;
};

// Reads one JSON line of grab: the members in any order, numbers and one string.
bool readFrameLine(const std::string& line, FrameLine& frame) {
  static const std::regex member(R"re("(\w+)": ("[^"]*"|-?\d+))re");
  if (!line.starts_with("{") || !line.ends_with("}")) return false;
  int found = 0;
  for (auto it = std::sregex_iterator(line.begin(), line.end(), member); it != std::sregex_iterator();
       ++it, ++found) {
    const std::string key = (*it)[1], value = (*it)[2];
    if (key == "file")
      frame.file = value.substr(1, value.size() - 2);
    else if (key == "sequence")
      frame.sequence = std::stoull(value);
    else if (key == "timestamp_ns")
      frame.timestamp = std::stoll(value);
    else if (key == "missed")
      frame.missed = static_cast<uint32_t>(std::stoul(value));
    else if (key == "width")
      frame.width = static_cast<uint32_t>(std::stoul(value));
    else if (key == "height")
      frame.height = static_cast<uint32_t>(std::stoul(value));
    else if (key == "bits")
      frame.bits = static_cast<uint32_t>(std::stoul(value));
    else
      return false;
  }
  return found == 7;
}

// --json: one object a line on standard output, nothing on standard error; a stream's sequence
// numbers account for every frame (previous + missed + 1) and time goes forward. Also with the
// board averaging, where a frame is one averaging period.
TEST(TesselctlGrab, JsonLinesDescribeEachFrame) {
  GrabRig rig;
  for (const bool averaging : {false, true}) {
    if (averaging) {
      ASSERT_EQ(rig.ctl({"set", "averaging=average", "count=4"}).status, 0);
    }
    const std::string pattern = averaging ? "avg-%02d.pgm" : "j%02d.pgm";
    ProgramResult r = rig.grab({"-n", "4", "--json", "-o", pattern});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    std::istringstream lines(r.output);
    std::vector<FrameLine> frames;
    for (std::string line; std::getline(lines, line);) {
      FrameLine frame;
      ASSERT_TRUE(readFrameLine(line, frame)) << line;
      frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), 4u);
    for (size_t i = 0; i < frames.size(); ++i) {
      char name[16];
      std::snprintf(name, sizeof name, averaging ? "avg-%02zu.pgm" : "j%02zu.pgm", i);
      EXPECT_EQ(frames[i].file, name);
      EXPECT_TRUE(fs::exists(rig.path(name)));
      EXPECT_EQ(frames[i].width, 640u);
      EXPECT_EQ(frames[i].height, 512u);
      EXPECT_EQ(frames[i].bits, 8u);
      if (i == 0) continue;
      EXPECT_EQ(frames[i].sequence, frames[i - 1].sequence + frames[i].missed + 1);
      EXPECT_GE(frames[i].timestamp, frames[i - 1].timestamp);
    }
  }
}

// A mounted file system of its own for a test; root only (skipped otherwise). Unmounted at the end.
class Mount {
 public:
  Mount(const std::string& where, const std::string& options) : where_(where) {
    fs::create_directory(where);
    mounted_ = ::mount("tessel-test", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~Mount() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string where_;
  bool mounted_ = false;
};

// A full disk and a directory that takes no file end the grab with status 1 and leave no file
// behind, not even part of one.
TEST(TesselctlGrab, FailedWritesEndWithStatusOneAndLeaveNothing) {
  GrabRig rig;
  // A device that is always full, written in place through a link (--force: the link exists).
  fs::create_symlink("/dev/full", rig.path("full.pgm"));
  ProgramResult r = rig.grab({"--force", "-o", "full.pgm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("full.pgm cannot be written"), std::string::npos) << r.errors;

  // Standard output closed.
  r = runProgram("tesselctl", {{"grab", "-o", "-"}, "", {{"LC_ALL", "C.UTF-8"}}, rig.store.dir()}, {1});
  EXPECT_EQ(r.status, 1);

  {
    Mount small(rig.path("small"), "size=400k,mode=0777");
    if (!small.mounted()) {
      std::fprintf(stderr, "skipped: a small file system cannot be mounted here (not root)\n");
    } else {
      // The first frame fits, the second does not: it leaves nothing, the first stays whole.
      r = rig.grab({"-n", "2", "-o", "small/d%d.pgm"});
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.errors.find("small/d1.pgm cannot be written"), std::string::npos) << r.errors;
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(rig.path("small")))
        left.push_back(entry.path().filename());
      EXPECT_EQ(left, std::vector<std::string>{"d0.pgm"});
      EXPECT_EQ(fs::file_size(rig.path("small/d0.pgm")),
                std::string("P5\n640 512\n255\n").size() + 640 * 512);
    }
  }
  {
    // As root, permission bits do not stop a write: a read-only file system does.
    const bool root = ::geteuid() == 0;
    fs::create_directory(rig.path("closed"));
    std::optional<Mount> readOnly;
    if (root)
      readOnly.emplace(rig.path("closed"), "ro,size=64k");
    else
      fs::permissions(rig.path("closed"), fs::perms::owner_read | fs::perms::owner_exec);
    if (root && !readOnly->mounted()) {
      std::fprintf(stderr, "skipped: a read-only file system cannot be mounted here\n");
    } else {
      r = rig.grab({"-o", "closed/c.png"});
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.errors.find("closed/c.png cannot be written"), std::string::npos) << r.errors;
      EXPECT_TRUE(fs::is_empty(rig.path("closed")));
    }
    readOnly.reset();
    fs::permissions(rig.path("closed"), fs::perms::owner_all);
  }
}

// A pattern holds one number field of %d, %i or %u with an optional 0 and width; anything else is a
// usage error (status 2) before the board is touched, and the text never reaches printf.
TEST(TesselctlGrab, PatternsAreCheckedBeforeAnythingIsCaptured) {
  GrabRig rig;
  const uint32_t before = rig.registers();
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-o", "%s.png"},
                                             {"-o", "%d%d.png"},
                                             {"-o", "a%n.png"},
                                             {"-o", "%x.png"},
                                             {"-o", "%-4d.png"},
                                             {"-o", "%.3d.png"},
                                             {"-o", "%ld.png"},
                                             {"-o", "%*d.png"},
                                             {"-o", "%%%s.pgm"},
                                             {"-o", "%999d.pgm"},
                                             {"-o", "f%d"},
                                             {"-o", "f.jpg"},
                                             {"-o", ""},
                                             {"-n", "2", "-o", "same.png"},
                                             {"-n", "0"},
                                             {"-n", "x"},
                                             {"-o"},
                                             {"--json", "-o", "-"},
                                             {"--verbose"}}) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    ProgramResult r = rig.grab(args);
    EXPECT_EQ(r.status, 2) << shown << r.errors;
    EXPECT_NE(r.errors, "") << shown;
  }
  EXPECT_TRUE(rig.pictures().empty());
  EXPECT_EQ(rig.registers(), before);

  // Accepted: a percent sign, zero padding, a field without padding, upper-case extensions.
  ProgramResult r = rig.grab({"-n", "2", "-o", "100%%-%03d.PGM"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(fs::exists(rig.path("100%-000.PGM")));
  EXPECT_TRUE(fs::exists(rig.path("100%-001.PGM")));
  ASSERT_EQ(rig.grab({"-n", "2", "-o", "u%u.raw"}).status, 0);
  EXPECT_TRUE(fs::exists(rig.path("u1.raw")));
}

// A board that cannot be bound, or whose capture never ends, gives status 1 and no file.
TEST(TesselctlGrab, BoardFailuresEndWithStatusOneAndNoFile) {
  GrabRig rig;
  struct Case {
    const char* what;
    std::function<void(bool)> fault;  // on, off
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no board 3", [](bool) {}, {"--board", "3", "grab", "-o", "b.png"}, "there is no board"},
      {"driver unplugged",
       [&](bool on) { rig.store.machine().setPlugged(!on); },
       {"grab", "-o", "u.png"},
       "driver cannot be opened"},
      {"capture stuck",
       [&](bool on) { rig.store.machine().setFault(sim::Fault::CaptureStuck, on); },
       {"grab", "-n", "2", "-o", "s%d.png"},
       "did not end the capture"},
      {"board removed",
       [&](bool on) { rig.store.machine().setFault(sim::Fault::BoardRemoved, on); },
       {"grab", "-n", "2", "-o", "r%d.png"},
       "board 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.fault(true);
    ProgramResult r = rig.ctl(c.args);
    c.fault(false);
    EXPECT_EQ(r.status, 1) << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    EXPECT_TRUE(rig.pictures().empty());
  }
}

// An interrupted stream ends after the frame under way with status 1, and the board's write page
// register is put back as the stream found it.
TEST(TesselctlGrab, InterruptedStreamPutsTheWritePageBack) {
  GrabRig rig;
  const uint8_t register3 = rig.store.reg(3);
  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(errors[1], 2);
    close(errors[0]);
    const std::string program = programPath("tesselctl");
    execl(program.c_str(), "tesselctl", "grab", "-n", "1000000000", "-o", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(errors[1]);
  // Once the first frame is reported the stream runs: then the interrupt.
  std::string text;
  char buffer[256];
  for (ssize_t got;
       text.find("sequence=") == std::string::npos && (got = read(errors[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(got));
  kill(pid, SIGINT);
  for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(got));
  close(errors[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << text;
  EXPECT_EQ(WEXITSTATUS(status), 1) << text;
  EXPECT_NE(text.find("tesselctl: stopped after "), std::string::npos) << text;
  EXPECT_EQ(rig.store.reg(3), register3);
}

// tesselctl starts like the console tools: libpng is loaded with the PNG module, when a PNG is
// written, never at start.
TEST(TesselctlGrab, LibpngIsNotLoadedAtStart) {
  const std::string libraries = commandOutput("ldd '" + programPath("tesselctl") + "' 2>&1");
  EXPECT_NE(libraries.find("libtessel.so"), std::string::npos) << libraries;
  EXPECT_EQ(libraries.find("libpng"), std::string::npos) << libraries;
  EXPECT_EQ(libraries.find("libz"), std::string::npos) << libraries;
}

// A capture that lasts longer than a second (64 frames averaged at the real video rate, over two
// seconds) shows a progress line on a terminal, cleared before the frame's line; without a
// terminal there is none.
TEST(TesselctlGrab, LongAveragingShowsProgressOnATerminalOnly) {
  sim::MachineConfig config = boardConfig(5);
  config.clock = sim::ClockMode::Real;
  SimStore store(config);
  // The programs run at video time: the store's clock, not the tests' fast one.
  const std::vector<std::pair<std::string, std::string>> environment = {{"LC_ALL", "C.UTF-8"},
                                                                        {"TESSEL_SIM_CLOCK", "real"}};
  const ProgramRun averaging{{"set", "averaging=average", "count=64"}, "", environment, store.dir()};
  ASSERT_EQ(runProgram("tesselctl", averaging).status, 0);

  const ProgramRun grab{{"grab", "-o", "averaged.pgm"}, "", environment, store.dir()};
  TerminalSession terminal = runOnTerminal("tesselctl", grab, [](const std::string&, int) { return ""; });
  EXPECT_EQ(terminal.result.status, 0) << terminal.result.output;
  const std::string& shown = terminal.result.output;
  EXPECT_NE(shown.find("tesselctl: frame 1 of 1: capturing, 1.0 s"), std::string::npos) << shown;
  // The line is cleared, then the frame's report follows.
  const size_t cleared = shown.rfind("\033[K");
  ASSERT_NE(cleared, std::string::npos) << shown;
  EXPECT_EQ(shown.substr(cleared + 3, 11), "sequence=0 ") << shown;

  const ProgramRun again{{"grab", "--force", "-o", "averaged.pgm"}, "", environment, store.dir()};
  ProgramResult piped = runProgram("tesselctl", again);
  EXPECT_EQ(piped.status, 0) << piped.errors;
  EXPECT_EQ(piped.errors.find("capturing"), std::string::npos) << piped.errors;
}

}  // namespace
}  // namespace tessel::test

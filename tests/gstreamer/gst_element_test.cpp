// tesselsrc on a private simulated board: pipelines in this process (buffers counted and
// dated), and gst-launch-1.0 as a user runs it (exit status, messages, files).
#include <arpa/inet.h>
#include <gio/gio.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board_facts.h"
#include "lib/tessel_registers.h"
#include "tests/support/command_output.h"
#include "tests/support/paths.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {
namespace {

constexpr uint32_t kLevel = 612;  // a 10-bit level whose 8-bit view (153) is not a round number
constexpr GstClockTime kBound = 60 * GST_SECOND;  // no pipeline here runs for more than a few

std::string pluginDir() { return libDir() + "/gstreamer-1.0"; }
std::string pluginFile() { return pluginDir() + "/libgsttessel.so"; }

bool hasProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A private store on the clock chosen, its input a flat level; GStreamer with the plugin loaded.
struct GstRig {
  explicit GstRig(sim::ClockMode clock = sim::ClockMode::Fast) : store(configFor(clock)) {
    setenv("TESSEL_SIM_CLOCK", clock == sim::ClockMode::Real ? "real" : "fast", 1);
    connectInput(store, sim::InputKind::Flat, kLevel);
    // A registry of its own, so that no other build's plugin of the same path is remembered.
    setenv("GST_REGISTRY", path("gst-registry.bin").c_str(), 1);
    gst_init(nullptr, nullptr);
    if (std::filesystem::exists(pluginFile())) {
      GError* error = nullptr;
      GstPlugin* plugin = gst_plugin_load_file(pluginFile().c_str(), &error);
      if (plugin != nullptr) gst_object_unref(plugin);
      if (error != nullptr) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
      }
    }
  }
  static sim::MachineConfig configFor(sim::ClockMode clock) {
    sim::MachineConfig config = SimStore::defaultConfig();
    config.clock = clock;
    return config;
  }
  std::string path(const char* name) const { return store.dir() + "/" + name; }

  // How GStreamer's programs are started: with the build's plugin and this rig's registry, and
  // with the sanitizers' runtimes first where the plugin was built with them.
  std::string environment() const {
    std::string environment =
        "GST_PLUGIN_PATH='" + pluginDir() + "' GST_REGISTRY='" + path("gst-registry.bin") + "' ";
#ifdef TESSEL_GST_PRELOAD
    environment += "LD_PRELOAD='" TESSEL_GST_PRELOAD "' ASAN_OPTIONS=detect_leaks=0 ";
#endif
    return environment;
  }

  // gst-launch-1.0 with the build's plugin and this store, bounded; its output and exit status.
  int launch(const std::string& pipeline, std::string& output) const {
    std::string command = environment() + "timeout -k 5 60 gst-launch-1.0 -q " + pipeline + " 2>&1";
    int status = -1;
    output = commandOutput(command, &status);
    return status;
  }

  SimStore store;
};

#define SKIP_WITHOUT_GSTREAMER()                                                                             \
  do {                                                                                                       \
    if (!hasProgram("gst-launch-1.0"))                                                                       \
      GTEST_SKIP() << "gst-launch-1.0 is not installed (gstreamer1.0-tools)";                                \
    if (!std::filesystem::exists(pluginFile())) GTEST_SKIP() << "the plugin is not built: " << pluginFile(); \
  } while (0)

struct Buffers {
  std::vector<GstClockTime> pts;
  std::vector<guint64> offsets;
  std::vector<std::vector<uint8_t>> first;  // the first buffer's bytes
  GstCaps* caps = nullptr;
};

void onHandoff(GstElement*, GstBuffer* buffer, GstPad* pad, gpointer data) {
  auto* seen = static_cast<Buffers*>(data);
  seen->pts.push_back(GST_BUFFER_PTS(buffer));
  seen->offsets.push_back(GST_BUFFER_OFFSET(buffer));
  if (seen->first.empty()) {
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_READ);
    seen->first.emplace_back(map.data, map.data + map.size);
    gst_buffer_unmap(buffer, &map);
    seen->caps = gst_pad_get_current_caps(pad);
  }
}

struct RunResult {
  bool eos = false;
  std::string error;  // the first error message, if any
  std::vector<GstStructure*> elementMessages;
};

// Runs a pipeline whose sink is a fakesink named "sink" until its end, an error or the bound.
RunResult run(const std::string& description, Buffers& seen) {
  RunResult result;
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (pipeline == nullptr) {
    result.error = error != nullptr ? error->message : "no pipeline";
    if (error != nullptr) g_error_free(error);
    return result;
  }
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  if (sink != nullptr) {
    g_object_set(sink, "signal-handoffs", TRUE, nullptr);
    g_signal_connect(sink, "handoff", G_CALLBACK(onHandoff), &seen);
    gst_object_unref(sink);
  }
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  for (;;) {
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, kBound, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_ELEMENT));
    if (message == nullptr) {
      result.error = "no end within the bound";
      break;
    }
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT) {
      result.elementMessages.push_back(gst_structure_copy(gst_message_get_structure(message)));
      gst_message_unref(message);
      continue;
    }
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      GError* failure = nullptr;
      gst_message_parse_error(message, &failure, nullptr);
      result.error = failure->message;
      g_error_free(failure);
    } else {
      result.eos = true;
    }
    gst_message_unref(message);
    break;
  }
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return result;
}

TEST(TesselSrc, InspectShowsTheElement) {
  SKIP_WITHOUT_GSTREAMER();
  GstRig rig;
  int status = -1;
  const std::string output = commandOutput(rig.environment() + "gst-inspect-1.0 tesselsrc 2>&1", &status);
  ASSERT_EQ(status, 0) << output;
  for (const char* part :
       {"GstPushSrc", "GRAY8", "GRAY16_LE", "30000/1001", "board", "controls", "num-buffers"})
    EXPECT_NE(output.find(part), std::string::npos) << part << " in\n" << output;
}

// At the video rate: 30 buffers of the sequence 0-29, each dated a frame after the one before
// on the pipeline clock, live caps of an 8-bit board.
TEST(TesselSrc, StreamsAtTheVideoRateWithSequenceAndTime) {
  SKIP_WITHOUT_GSTREAMER();
  GstRig rig(sim::ClockMode::Real);
  Buffers seen;
  RunResult result = run("tesselsrc num-buffers=30 ! fakesink name=sink", seen);
  ASSERT_TRUE(result.eos) << result.error;
  ASSERT_EQ(seen.offsets.size(), 30u);
#if defined(__SANITIZE_ADDRESS__)
  // The simulated board computes each frame in the process that reaches its end; instrumented,
  // that can take longer than a frame, so here frames may be missed: offsets only ascend.
  for (size_t i = 1; i < seen.offsets.size(); ++i) EXPECT_GT(seen.offsets[i], seen.offsets[i - 1]);
#else
  for (guint64 i = 0; i < 30; ++i) EXPECT_EQ(seen.offsets[i], i);
#endif
  GstCaps* want =
      gst_caps_from_string("video/x-raw, format=GRAY8, width=640, height=512, framerate=30000/1001");
  EXPECT_TRUE(gst_caps_is_equal(seen.caps, want)) << gst_caps_to_string(seen.caps);
  gst_caps_unref(want);
  // The board dates frames by their fields; a frame missed shows as a gap in the offsets, so the
  // spacing is checked per offset step.
  const double frameMs = 1001.0 / 30.0;
  for (size_t i = 0; i < seen.pts.size(); ++i) ASSERT_TRUE(GST_CLOCK_TIME_IS_VALID(seen.pts[i])) << i;
#if defined(__SANITIZE_ADDRESS__)
  // Instrumented, a frame can be dated by a later field boundary: the rate holds over the run.
  const double spanMs = static_cast<double>(seen.pts.back() - seen.pts.front()) / 1e6;
  EXPECT_NEAR(spanMs / static_cast<double>(seen.offsets.back() - seen.offsets.front()), frameMs, 1.0);
#else
  for (size_t i = 1; i < seen.pts.size(); ++i) {
    const double stepMs = static_cast<double>(seen.pts[i] - seen.pts[i - 1]) / 1e6;
    EXPECT_NEAR(stepMs / static_cast<double>(seen.offsets[i] - seen.offsets[i - 1]), frameMs, 1.0)
        << "buffer " << i;
  }
#endif
  EXPECT_TRUE(
      std::all_of(seen.first[0].begin(), seen.first[0].end(), [](uint8_t v) { return v == kLevel >> 2; }));
  for (GstStructure* s : result.elementMessages) gst_structure_free(s);
}

// A reader slower than the video misses frames: they show as gaps in the offsets, and each gap
// as a message on the bus that counts it.
TEST(TesselSrc, MissedFramesShowAsGapsAndMessages) {
  SKIP_WITHOUT_GSTREAMER();
  GstRig rig(sim::ClockMode::Real);
  Buffers seen;
  RunResult result = run("tesselsrc num-buffers=8 ! identity sleep-time=100000 ! fakesink name=sink", seen);
  ASSERT_TRUE(result.eos) << result.error;
  ASSERT_EQ(seen.offsets.size(), 8u);
  size_t gaps = 0;
  for (size_t i = 1; i < seen.offsets.size(); ++i) {
    ASSERT_GT(seen.offsets[i], seen.offsets[i - 1]);
    const guint64 missed = seen.offsets[i] - seen.offsets[i - 1] - 1;
    if (missed == 0) continue;
    ASSERT_LT(gaps, result.elementMessages.size()) << "a gap without a message";
    const GstStructure* s = result.elementMessages[gaps++];
    EXPECT_STREQ(gst_structure_get_name(s), "tesselsrc-missed");
    guint count = 0;
    guint64 sequence = 0;
    EXPECT_TRUE(gst_structure_get_uint(s, "missed", &count));
    EXPECT_TRUE(gst_structure_get_uint64(s, "sequence", &sequence));
    EXPECT_EQ(count, missed);
    EXPECT_EQ(sequence, seen.offsets[i]);
  }
  EXPECT_GE(gaps, 5u) << "a reader three frames slow misses frames before nearly every one";
  EXPECT_EQ(gaps, result.elementMessages.size());
  for (GstStructure* s : result.elementMessages) gst_structure_free(s);
}

// A playing stream stops when asked, also while the element waits for a frame.
TEST(TesselSrc, AStreamStopsWhenThePipelineDoes) {
  SKIP_WITHOUT_GSTREAMER();
  GstRig rig(sim::ClockMode::Real);
  GstElement* pipeline = gst_parse_launch("tesselsrc ! fakesink", nullptr);
  ASSERT_NE(pipeline, nullptr);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstState state = GST_STATE_NULL;
  EXPECT_EQ(gst_element_get_state(pipeline, &state, nullptr, kBound), GST_STATE_CHANGE_SUCCESS);
  g_usleep(200000);  // a few frames in
  EXPECT_EQ(gst_element_set_state(pipeline, GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
  gst_object_unref(pipeline);
  // The board is free again: another stream opens it.
  Buffers seen;
  RunResult again = run("tesselsrc num-buffers=2 ! fakesink name=sink", seen);
  EXPECT_TRUE(again.eos) << again.error;
  EXPECT_EQ(seen.offsets.size(), 2u);
}

// One frame as a PNG file through gst-launch-1.0, read back: the flat input level the simulated
// board was given with tesselsim, in 8-bit precision its upper 8 bits.
TEST(TesselSrc, OneFrameToPngHoldsTheInputLevel) {
  SKIP_WITHOUT_GSTREAMER();
  GstRig rig;
  const std::string png = rig.path("frame.png");
  ASSERT_EQ(std::system((binDir() + "/tesselsim input flat 400 >/dev/null").c_str()), 0);
  std::string output;
  ASSERT_EQ(rig.launch("tesselsrc num-buffers=1 ! pngenc ! filesink location='" + png + "'", output), 0)
      << output;
  Buffers seen;
  RunResult result = run("filesrc location=\"" + png + "\" ! pngdec ! fakesink name=sink", seen);
  ASSERT_TRUE(result.eos) << result.error;
  ASSERT_EQ(seen.first.size(), 1u);
  GstCaps* want = gst_caps_from_string("video/x-raw, format=GRAY8, width=640, height=512");
  EXPECT_TRUE(gst_caps_can_intersect(seen.caps, want)) << gst_caps_to_string(seen.caps);
  gst_caps_unref(want);
  ASSERT_EQ(seen.first[0].size(), 640u * 512u);
  EXPECT_EQ(std::count(seen.first[0].begin(), seen.first[0].end(), 400 >> 2), 640 * 512);
}

struct FailureCase {
  const char* name;
  const char* setup;     // a tesselsim command first, or ""
  const char* pipeline;  // given to gst-launch-1.0
  const char* message;   // what the error says
};

// Errors end the pipeline with a message, and gst-launch-1.0 with a failure, within the bound.
TEST(TesselSrc, FailuresEndThePipelineWithAMessage) {
  SKIP_WITHOUT_GSTREAMER();
  const FailureCase cases[] = {
      {"no such board", "", "tesselsrc board=3 ! fakesink", "Board 3 cannot be opened"},
      {"driver unloaded", "unplug", "tesselsrc ! fakesink", "Board 0 cannot be opened"},
      {"capture stuck", "fault capture-stuck on", "tesselsrc num-buffers=5 ! fakesink",
       "Board 0 gave no frame"},
      {"no video", "fault field-stopped on", "tesselsrc num-buffers=5 ! fakesink", "Board 0 cannot stream"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    GstRig rig(sim::ClockMode::Real);
    if (*c.setup != '\0') {
      ASSERT_EQ(std::system((binDir() + "/tesselsim " + c.setup + " >/dev/null").c_str()), 0);
    }
    std::string output;
    EXPECT_NE(rig.launch(c.pipeline, output), 0) << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    EXPECT_EQ(output.find("timeout"), std::string::npos) << output;
  }
}

// A UDP socket on the loopback address with a port the system chose, for the receiver.
GSocket* loopbackSocket(int& port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return nullptr;
  port = ntohs(address.sin_port);
  return g_socket_new_from_fd(fd, nullptr);
}

// The stream sent as JPEG over RTP to the loopback address and received by a pipeline that
// knows it only by the caps of the README's receiver. RTP carries JPEG of colour pictures only
// (4:2:0 or 4:2:2), so the grey frames are made I420 first.
TEST(TesselSrc, StreamsOverRtpToAReceiver) {
  SKIP_WITHOUT_GSTREAMER();
  GstRig rig(sim::ClockMode::Real);
  int port = 0;
  GSocket* socket = loopbackSocket(port);
  ASSERT_NE(socket, nullptr);
  GstElement* receiver = gst_parse_launch(
      "udpsrc name=in caps=\"application/x-rtp, media=video, clock-rate=90000, encoding-name=JPEG, "
      "payload=26\" "
      "! rtpjpegdepay ! jpegdec ! fakesink name=sink",
      nullptr);
  ASSERT_NE(receiver, nullptr);
  GstElement* in = gst_bin_get_by_name(GST_BIN(receiver), "in");
  g_object_set(in, "socket", socket, nullptr);
  gst_object_unref(in);
  Buffers got;
  GstElement* sink = gst_bin_get_by_name(GST_BIN(receiver), "sink");
  g_object_set(sink, "signal-handoffs", TRUE, nullptr);
  g_signal_connect(sink, "handoff", G_CALLBACK(onHandoff), &got);
  gst_object_unref(sink);
  gst_element_set_state(receiver, GST_STATE_PLAYING);

  std::string output;
  EXPECT_EQ(rig.launch("tesselsrc num-buffers=30 ! videoconvert ! video/x-raw,format=I420 ! jpegenc ! "
                       "rtpjpegpay ! udpsink host=127.0.0.1 port=" +
                           std::to_string(port),
                       output),
            0)
      << output;
  // The last packets are on their way when the sender ends.
  g_usleep(500000);
  gst_element_set_state(receiver, GST_STATE_NULL);
  gst_object_unref(receiver);
  g_object_unref(socket);
  // Datagrams on the loopback address are not lost unless the receiver's buffer overflows.
  EXPECT_GE(got.pts.size(), 25u);
  ASSERT_FALSE(got.first.empty());
  const std::vector<uint8_t>& frame = got.first[0];
  ASSERT_GE(frame.size(), 640u * 512u);  // the luma plane first
  for (size_t i = 0; i < 640u * 512u; i += 997) ASSERT_NEAR(frame[i], kLevel >> 2, 2) << "pixel " << i;
}

// What tesselctl reads back from the board for one control.
std::string boardSetting(const char* name) {
  std::string command = binDir() + "/tesselctl get " + name + " 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  char chunk[256];
  while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, got);
  pclose(pipe);
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return output;
}

struct ControlsCase {
  const char* controls;
  const char* caps;
  // The board's settings afterwards, as tesselctl reads them.
  std::vector<std::pair<const char*, const char*>> settings;
};

// The controls are applied at start, so the caps and the frames are those of the new settings,
// and the board keeps them afterwards; 10-bit frames keep the input's 10-bit level.
TEST(TesselSrc, ControlsSetTheBoardUpBeforeItStreams) {
  SKIP_WITHOUT_GSTREAMER();
  const ControlsCase cases[] = {
      {"precision=10",
       "video/x-raw, format=GRAY16_LE, width=640, height=512, framerate=30000/1001",
       {{"precision", "10"}, {"format", "mix"}}},
      {"format=even",
       "video/x-raw, format=GRAY8, width=640, height=256, framerate=30000/1001",
       {{"format", "even"}, {"precision", "8"}}},
      {"format=frame precision=10 averaging=average count=4",
       "video/x-raw, format=GRAY16_LE, width=640, height=512, framerate=7500/1001",
       {{"format", "frame"}, {"precision", "10"}, {"averaging", "average"}, {"count", "4"}}},
  };
  for (const ControlsCase& c : cases) {
    SCOPED_TRACE(c.controls);
    GstRig rig;
    Buffers seen;
    RunResult result = run(
        std::string("tesselsrc num-buffers=3 controls=\"") + c.controls + "\" ! fakesink name=sink", seen);
    ASSERT_TRUE(result.eos) << result.error;
    ASSERT_EQ(seen.offsets.size(), 3u);
    GstCaps* want = gst_caps_from_string(c.caps);
    EXPECT_TRUE(gst_caps_is_equal(seen.caps, want)) << gst_caps_to_string(seen.caps);
    gst_caps_unref(want);
    for (auto [name, value] : c.settings) EXPECT_EQ(boardSetting(name), value) << name;

    GstStructure* s = gst_caps_get_structure(seen.caps, 0);
    int height = 0;
    gst_structure_get_int(s, "height", &height);
    const bool sixteen = std::string(gst_structure_get_string(s, "format")) == "GRAY16_LE";
    const std::vector<uint8_t>& frame = seen.first[0];
    ASSERT_EQ(frame.size(), 640u * height * (sixteen ? 2 : 1));
    for (size_t i = 0; i < 640u * height; ++i) {
      const uint32_t value = sixteen ? frame[2 * i] | frame[2 * i + 1] << 8 : frame[i];
      ASSERT_EQ(value, sixteen ? kLevel : kLevel >> 2) << "pixel " << i;
    }
  }
}

// A refused assignment fails the pipeline with tesselctl's reason, and none of the controls
// given with it reaches the board.
TEST(TesselSrc, ARefusedControlFailsThePipeline) {
  SKIP_WITHOUT_GSTREAMER();
  GstRig rig;
  std::string output;
  EXPECT_NE(rig.launch("tesselsrc num-buffers=1 controls=\"format=frame count=3\" ! fakesink", output), 0);
  EXPECT_NE(output.find("were not applied to board 0"), std::string::npos) << output;
  EXPECT_NE(output.find("count=3"), std::string::npos) << output;
  EXPECT_EQ(boardSetting("format"), "mix");
  EXPECT_NE(rig.launch("tesselsrc num-buffers=1 controls=\"shutter=fast\" ! fakesink", output), 0);
  EXPECT_NE(output.find("shutter"), std::string::npos) << output;
}

}  // namespace
}  // namespace tessel::test

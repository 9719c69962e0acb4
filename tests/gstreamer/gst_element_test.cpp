// tesselsrc on a private simulated board: pipelines in this process (buffers counted and
// dated), and gst-launch-1.0 as a user runs it (exit status, messages, files).
#include <arpa/inet.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board_facts.h"
#include "lib/tessel_registers.h"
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

  // gst-launch-1.0 with the build's plugin and this store, bounded; its output and exit status.
  int launch(const std::string& pipeline, std::string& output) const {
    std::string command =
        "GST_PLUGIN_PATH='" + pluginDir() + "' timeout -k 5 60 gst-launch-1.0 -q " + pipeline + " 2>&1";
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char chunk[4096];
    while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, got);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
  std::string output;
  std::string command = "GST_PLUGIN_PATH='" + pluginDir() + "' gst-inspect-1.0 tesselsrc 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char chunk[4096];
  while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, got);
  ASSERT_EQ(pclose(pipe), 0) << output;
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
  for (guint64 i = 0; i < 30; ++i) EXPECT_EQ(seen.offsets[i], i);
  GstCaps* want =
      gst_caps_from_string("video/x-raw, format=GRAY8, width=640, height=512, framerate=30000/1001");
  EXPECT_TRUE(gst_caps_is_equal(seen.caps, want)) << gst_caps_to_string(seen.caps);
  gst_caps_unref(want);
  // The board dates frames by their fields; a busy machine may make the stream miss a frame,
  // which then shows as a gap in the offsets, so the spacing is checked per offset step.
  const double frameMs = 1001.0 / 30.0;
  for (size_t i = 1; i < seen.pts.size(); ++i) {
    ASSERT_TRUE(GST_CLOCK_TIME_IS_VALID(seen.pts[i]));
    const double stepMs = static_cast<double>(seen.pts[i] - seen.pts[i - 1]) / 1e6;
    EXPECT_NEAR(stepMs / static_cast<double>(seen.offsets[i] - seen.offsets[i - 1]), frameMs, 1.0)
        << "buffer " << i;
  }
  EXPECT_TRUE(
      std::all_of(seen.first[0].begin(), seen.first[0].end(), [](uint8_t v) { return v == kLevel >> 2; }));
  for (GstStructure* s : result.elementMessages) gst_structure_free(s);
}

}  // namespace
}  // namespace tessel::test

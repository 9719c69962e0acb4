// tesselsrc ! fakesink at the video rate beside a plain loop of tessel_stream_next over the same
// frames: the processor time of the whole process (every thread) per frame, over 150 frames of a
// running stream, on a simulated board of its own on the real clock. The two take turns, round by
// round; the row gives the medians. The goal: the element costs at most 1.2 times the loop.
//
// On the simulated board, the request that ends a frame also computes it in this process (work a
// real board does itself); both sides carry it alike.
#include <gst/gst.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/compare.h"
#include "lib/tessel.h"

namespace {

constexpr int kWarmFrames = 10;  // the stream's start, left out
constexpr int kFrames = 150;
constexpr int kRounds = 5;

double processCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Processor time per frame of the capture API's stream into one reused buffer.
double loopNsPerFrame() {
  int error = 0;
  tessel_board* board = tessel_open(0, &error);
  if (board == nullptr) {
    std::fprintf(stderr, "gst_bench: %s\n", tessel_strerror(error));
    std::exit(1);
  }
  std::vector<unsigned char> frame(640 * 512);
  tessel_frame_info info{};
  double start = 0;
  int status = tessel_stream_start(board);
  for (int i = 0; status == TESSEL_OK && i < kWarmFrames + kFrames; ++i) {
    if (i == kWarmFrames) start = processCpuNs();
    status = tessel_stream_next(board, frame.data(), 640, frame.size(), 8, &info);
  }
  const double spent = processCpuNs() - start;
  tessel_stream_stop(board);
  tessel_close(board);
  if (status != TESSEL_OK) {
    std::fprintf(stderr, "gst_bench: %s\n", tessel_strerror(status));
    std::exit(1);
  }
  return spent / kFrames;
}

struct Handoffs {
  int count = 0;
  double startNs = 0;
  double endNs = 0;
};

void onHandoff(GstElement*, GstBuffer*, GstPad*, gpointer data) {
  auto* h = static_cast<Handoffs*>(data);
  if (h->count == kWarmFrames) h->startNs = processCpuNs();
  if (h->count == kWarmFrames + kFrames) h->endNs = processCpuNs();
  ++h->count;
}

// Processor time per frame of the pipeline, the stream's start and end left out.
double pipelineNsPerFrame() {
  const std::string description =
      "tesselsrc num-buffers=" + std::to_string(kWarmFrames + kFrames + 1) + " ! fakesink name=sink";
  GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
  Handoffs handoffs;
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  g_object_set(sink, "signal-handoffs", TRUE, nullptr);
  g_signal_connect(sink, "handoff", G_CALLBACK(onHandoff), &handoffs);
  gst_object_unref(sink);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message = gst_bus_timed_pop_filtered(
      bus, 60 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ended = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
  if (message != nullptr) gst_message_unref(message);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  if (!ended || handoffs.endNs == 0) {
    std::fprintf(stderr, "gst_bench: the pipeline did not give its frames\n");
    std::exit(1);
  }
  return (handoffs.endNs - handoffs.startNs) / kFrames;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  tessel::bench::checkPinned("gst_bench");
  const std::filesystem::path bin = std::filesystem::canonical("/proc/self/exe").parent_path();
  char store[] = "/tmp/tessel-gst-bench-XXXXXX";
  if (mkdtemp(store) == nullptr) return 1;
  setenv("TESSEL_SIM_DIR", store, 1);
  setenv("TESSEL_SIM_CLOCK", "real", 1);
  const std::string init = (bin / "tesselsim").string() + " init >/dev/null";
  if (std::system(init.c_str()) != 0) return 1;

  gst_init(&argc, &argv);
  GError* error = nullptr;
  const std::string plugin = (bin.parent_path() / "lib/gstreamer-1.0/libgsttessel.so").string();
  GstPlugin* loaded = gst_plugin_load_file(plugin.c_str(), &error);
  if (loaded == nullptr) {
    std::fprintf(stderr, "gst_bench: %s\n", error != nullptr ? error->message : plugin.c_str());
    return 1;
  }
  gst_object_unref(loaded);

  std::vector<double> loop, element, ratios;
  for (int round = 0; round < kRounds; ++round) {
    // Turns alternate which goes first.
    double l = 0, e = 0;
    if (round % 2 == 0) {
      l = loopNsPerFrame();
      e = pipelineNsPerFrame();
    } else {
      e = pipelineNsPerFrame();
      l = loopNsPerFrame();
    }
    loop.push_back(l);
    element.push_back(e);
    ratios.push_back(e / l);
    std::fprintf(stderr, "gst_bench: round %d: element %.1f us/frame, loop %.1f us/frame\n", round, e / 1e3,
                 l / 1e3);
  }
  tessel::bench::printRow({"tesselsrc ! fakesink, process CPU per frame at the video rate",
                           "tessel_stream_next loop, process CPU per frame", 1.2},
                          {median(element), median(loop), median(ratios)});
  std::filesystem::remove_all(store);
  return 0;
}

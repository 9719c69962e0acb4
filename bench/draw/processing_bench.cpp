// Processing of a full frame of the simulated board beside the references. Each operation's
// counter x_<reference> is its time over the reference's (median of its repetitions).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/draw/bench_board.h"
#include "lib/draw/binarize.h"
#include "lib/draw/convolution.h"
#include "lib/draw/frame_copy.h"
#include "lib/draw/rect_fill.h"

#if TESSEL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace tessel::bench {
namespace {

// A sharpening kernel: weights of both signs, results that clamp at both ends.
constexpr int16_t kKernel[12] = {-32, -32, -32, 0, -32, 512, -32, 0, -32, -32, -32, 0};

#if TESSEL_BENCH_OPENCV
void FilterOpenCv(benchmark::State& state) {
  cv::setNumThreads(1);
  cv::Mat frame(512, 640, CV_8UC1, frameMemory(), 1024);
  cv::Mat out(512, 640, CV_8UC1);
  cv::Mat kernel(3, 3, CV_32F);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) kernel.at<float>(i, j) = kKernel[4 * i + j] / 256.0f;
  }
  const double ns = timeLoop(
      state, [&] { cv::filter2D(frame, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); });
  recordReference(state, "filter2D", ns);
}
BENCHMARK(FilterOpenCv)->Name("Filter/OpenCV_filter2D")->Unit(benchmark::kMicrosecond);
#endif

void FilterCconvm(benchmark::State& state) {
  LibraryState& s = boundState();
  reportRatio(state, "filter2D", timeLoop(state, [&] { filterFrame(s, kKernel); }));
}
BENCHMARK(FilterCconvm)->Name("Filter/cconvm")->Unit(benchmark::kMicrosecond);

void FilterPath(benchmark::State& state, tessel::FilterPath path) {
  if (!filterPathAvailable(path)) return state.SkipWithError("not on this processor");
  const FilterWeights weights = weightsOf(kKernel);
  reportRatio(state, "filter2D", timeLoop(state, [&] { filterPicture(frameMemory(), weights, path); }));
}
BENCHMARK_CAPTURE(FilterPath, Avx2, FilterPath::Avx2)
    ->Name("Filter/path_Avx2")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FilterPath, Sse2, FilterPath::Sse2)
    ->Name("Filter/path_Sse2")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FilterPath, Reference, FilterPath::Reference)
    ->Name("Filter/path_Reference")
    ->Unit(benchmark::kMicrosecond);

// Binarisation against copying the bytes it writes.
void BinarizeMemcpy(benchmark::State& state) {
  std::vector<uint8_t> out(320000);
  const uint8_t* frame = frameMemory();
  recordReference(state, "memcpy", timeLoop(state, [&] { std::memcpy(out.data(), frame, out.size()); }));
}
BENCHMARK(BinarizeMemcpy)->Name("Binarize/memcpy_320000")->Unit(benchmark::kMicrosecond);

#if TESSEL_BENCH_OPENCV
void BinarizeOpenCv(benchmark::State& state) {
  cv::setNumThreads(1);
  cv::Mat page(500, 640, CV_8UC1, frameMemory(), 1024);
  cv::Mat out(500, 640, CV_8UC1);
  reportRatio(state, "memcpy",
              timeLoop(state, [&] { cv::threshold(page, out, 100, 255, cv::THRESH_BINARY); }));
}
BENCHMARK(BinarizeOpenCv)->Name("Binarize/OpenCV_threshold")->Unit(benchmark::kMicrosecond);
#endif

void BinarizeExport(benchmark::State& state, int32_t step) {
  LibraryState& s = boundState();
  std::vector<uint8_t> out(320000);
  reportRatio(state, "memcpy", timeLoop(state, [&] { binarizePage(s, 100, 0, out.data(), step); }));
}
BENCHMARK_CAPTURE(BinarizeExport, bytes, 0)->Name("Binarize/binConvrt_bytes")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BinarizeExport, bits, -1)->Name("Binarize/binConvrt_bits")->Unit(benchmark::kMicrosecond);

void BinarizePath(benchmark::State& state, tessel::BinarizePath path, int32_t step) {
  if (!binarizePathAvailable(path)) return state.SkipWithError("not on this processor");
  std::vector<uint8_t> out(320000);
  const uint8_t* frame = frameMemory();
  reportRatio(state, "memcpy", timeLoop(state, [&] { binarizeLines(frame, out.data(), step, 100, path); }));
}
BENCHMARK_CAPTURE(BinarizePath, Sse2_bytes, BinarizePath::Sse2, 0)
    ->Name("Binarize/path_Sse2_bytes")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BinarizePath, Sse2_bits, BinarizePath::Sse2, -1)
    ->Name("Binarize/path_Sse2_bits")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BinarizePath, Reference_bytes, BinarizePath::Reference, 0)
    ->Name("Binarize/path_Reference_bytes")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BinarizePath, Reference_bits, BinarizePath::Reference, -1)
    ->Name("Binarize/path_Reference_bits")
    ->Unit(benchmark::kMicrosecond);

// Copy-out against copying the same 500 lines row by row.
void CopyMemcpyRows(benchmark::State& state) {
  std::vector<uint8_t> out(320000);
  const uint8_t* frame = frameMemory();
  recordReference(state, "memcpy_rows", timeLoop(state, [&] {
                    for (int y = 0; y < 500; ++y) std::memcpy(out.data() + 640 * y, frame + 1024 * y, 640);
                  }));
}
BENCHMARK(CopyMemcpyRows)->Name("Copy/memcpy_rows")->Unit(benchmark::kMicrosecond);

void CopyExport(benchmark::State& state) {
  LibraryState& s = boundState();
  std::vector<uint8_t> out(320000);
  reportRatio(state, "memcpy_rows", timeLoop(state, [&] { copyPage(s, 0, out.data(), 0); }));
}
BENCHMARK(CopyExport)->Name("Copy/transVdata")->Unit(benchmark::kMicrosecond);

// The fill has no reference; its time on a full frame is shown for scale.
void FillFrame(benchmark::State& state, int32_t mode) {
  LibraryState& s = boundState();
  timeLoop(state, [&] { fillRect(s, 0, 0, 640, 512, 0x5A, mode); });
}
BENCHMARK_CAPTURE(FillFrame, xor, 0)->Name("Fill/grabpaint_xor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FillFrame, set, 2)->Name("Fill/grabpaint_set")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessel::bench

BENCHMARK_MAIN();

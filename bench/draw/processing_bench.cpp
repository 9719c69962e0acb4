// Each way of computing the filter and the binarisation on a full frame, beside the references of
// the exports (bench/exports): the figures a processor that lacks AVX-512 or AVX2 would see.
#include <cstring>
#include <string>
#include <vector>

#include "bench/draw/bench_board.h"
#include "bench/support/compare.h"
#include "lib/draw/binarize.h"
#include "lib/draw/convolution.h"

#if TESSEL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace tessel::bench {
namespace {

volatile size_t pageBytesAtRunTime = 320000;  // unknown to the compiler: the C library's memcpy

// The kernel of bench/exports: weights of both signs, results that clamp at both ends.
constexpr int16_t kKernel[12] = {-32, -32, -32, 0, -32, 512, -32, 0, -32, -32, -32, 0};

struct Named {
  const char* name;
  int path;
};

void filterPaths(uint8_t* frame) {
  const FilterWeights weights = weightsOf(kKernel);
  const Named paths[] = {{"Avx512", int(FilterPath::Avx512)},
                         {"Avx2", int(FilterPath::Avx2)},
                         {"Sse2", int(FilterPath::Sse2)},
                         {"Reference", int(FilterPath::Reference)}};
#if TESSEL_BENCH_OPENCV
  cv::setNumThreads(1);
  cv::Mat picture(512, 640, CV_8UC1, frame, 1024);
  cv::Mat filtered(512, 640, CV_8UC1);
  cv::Mat kernel(3, 3, CV_32F);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) kernel.at<float>(i, j) = kKernel[4 * i + j] / 256.0f;
  }
  auto reference = [&] {
    cv::filter2D(picture, filtered, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
  };
  const char* referenceName = "OpenCV filter2D 3x3, 1 thread";
#else
  std::function<void()> reference;
  const char* referenceName = "";
#endif
  for (const Named& p : paths) {
    const auto path = static_cast<FilterPath>(p.path);
    if (!filterPathAvailable(path)) continue;
    compare(
        {std::string("filter path ") + p.name, referenceName, 0},
        [&] { filterPicture(frame, weights, path); }, reference);
  }
}

void binarizePaths(const uint8_t* frame) {
  std::vector<uint8_t> out(320000);
  const Named paths[] = {{"Avx512", int(BinarizePath::Avx512)},
                         {"Avx2", int(BinarizePath::Avx2)},
                         {"Sse2", int(BinarizePath::Sse2)},
                         {"Reference", int(BinarizePath::Reference)}};
  auto reference = [&] { std::memcpy(out.data(), frame, pageBytesAtRunTime); };
  for (const Named& p : paths) {
    const auto path = static_cast<BinarizePath>(p.path);
    if (!binarizePathAvailable(path)) continue;
    for (const int32_t step : {0, -1}) {
      compare(
          {std::string("binarize path ") + p.name + (step == 0 ? " bytes" : " packed bits"),
           "memcpy of 320000 B", 0},
          [&] { binarizeLines(frame, out.data(), step, 100, path); }, reference);
    }
  }
}

}  // namespace
}  // namespace tessel::bench

int main() {
  using namespace tessel::bench;
  checkPinned("processing_bench");
  uint8_t* frame = frameMemory();
  filterPaths(frame);
  binarizePaths(frame);
  return 0;
}

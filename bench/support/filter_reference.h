// The filter's benchmark kernel, and its reference: OpenCV's filter2D on one thread, reading the
// frame memory the filter works on (borders replicated as the filter does).
#pragma once

#include <cstdint>
#include <functional>

#if TESSEL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace tessel::bench {

// A sharpening kernel record: weights of both signs, results that clamp at both ends.
inline constexpr int16_t kBenchKernel[12] = {-32, -32, -32, 0, -32, 512, -32, 0, -32, -32, -32, 0};

#if TESSEL_BENCH_OPENCV
inline constexpr const char* kFilterReferenceName = "OpenCV filter2D 3x3, 1 thread";

// filter2D of the 640 x 512 pixels at `frame` (lines 1024 bytes apart) with kBenchKernel.
class FilterReference {
 public:
  explicit FilterReference(uint8_t* frame)
      : picture_(512, 640, CV_8UC1, frame, 1024), filtered_(512, 640, CV_8UC1), kernel_(3, 3, CV_32F) {
    cv::setNumThreads(1);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) kernel_.at<float>(i, j) = kBenchKernel[4 * i + j] / 256.0f;
    }
  }
  void operator()() {
    cv::filter2D(picture_, filtered_, -1, kernel_, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
  }

 private:
  cv::Mat picture_, filtered_;
  cv::Mat kernel_;
};
#else
inline constexpr const char* kFilterReferenceName = "";
#endif

// The reference as a call, or an empty one where OpenCV is not built in.
inline std::function<void()> filterReference([[maybe_unused]] uint8_t* frame) {
#if TESSEL_BENCH_OPENCV
  return FilterReference(frame);
#else
  return {};
#endif
}

}  // namespace tessel::bench

// Each way of computing the filter and the binarisation on a full frame, beside the references of
// the exports (bench/exports): the figures a processor that lacks AVX-512 or AVX2 would see.
#include <cstring>
#include <string>
#include <vector>

#include "bench/draw/bench_board.h"
#include "bench/support/compare.h"
#include "bench/support/filter_reference.h"
#include "lib/draw/binarize.h"
#include "lib/draw/convolution.h"

namespace tessel::bench {
namespace {

volatile size_t pageBytesAtRunTime = 320000;  // unknown to the compiler: the C library's memcpy

struct Named {
  const char* name;
  int path;
};

void filterPaths(uint8_t* frame) {
  const FilterWeights weights = weightsOf(kBenchKernel);
  const Named paths[] = {{"Avx512", int(FilterPath::Avx512)},
                         {"Avx2", int(FilterPath::Avx2)},
                         {"Sse2", int(FilterPath::Sse2)},
                         {"Reference", int(FilterPath::Reference)}};
  const std::function<void()> reference = filterReference(frame);
  for (const Named& p : paths) {
    const auto path = static_cast<FilterPath>(p.path);
    if (!filterPathAvailable(path)) continue;
    compare(
        {std::string("filter path ") + p.name, kFilterReferenceName, 0},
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

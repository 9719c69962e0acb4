// Fuzzes the raw image loader and saver on every format, precision and access page. Input:
// registers 0 and 1, the file's length as a little-endian 24-bit value, then bytes repeated to
// that length (so that whole frames can be reached from small inputs).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_rig.h"
#include "lib/image/raw_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kPrefix = 5;
  if (size < kPrefix) return 0;
  static tessel::fuzz::Rig rig;
  rig.ports.registers[0] = data[0];
  rig.ports.registers[1] = data[1];
  rig.bindAtAccessPage();
  // Up to a little more than the largest frame (1310720 bytes).
  const size_t length = (data[2] | (data[3] << 8) | (size_t{data[4]} << 16)) % 1400000;
  auto& file = rig.files.at("in.raw");
  file.clear();
  const size_t pattern = size - kPrefix;
  if (pattern > 0) {
    file.resize(length);
    size_t filled = std::min(pattern, length);
    std::memcpy(file.data(), data + kPrefix, filled);
    while (filled < length) {
      const size_t more = std::min(filled, length - filled);
      std::memcpy(file.data() + filled, file.data(), more);
      filled += more;
    }
  }
  tessel::restoreRawImage(rig.state, "in.raw");
  tessel::storeRawImage(rig.state, "out.raw");
  return 0;
}

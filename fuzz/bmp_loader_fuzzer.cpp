// Fuzzes the BMP loader, and the saver on the same rectangle. Input: register 0, then the
// rectangle as four little-endian 16-bit signed values, then the file.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_rig.h"
#include "lib/image/bmp_transfer.h"

namespace {
int32_t signed16(const uint8_t* at) { return static_cast<int16_t>(at[0] | (at[1] << 8)); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kPrefix = 9;
  if (size < kPrefix) return 0;
  static tessel::fuzz::Rig rig;
  rig.ports.registers[0] = data[0];
  rig.ports.registers[1] = 0;
  rig.bindAtAccessPage();
  const int32_t x = signed16(data + 1), y = signed16(data + 3), w = signed16(data + 5),
                h = signed16(data + 7);
  rig.files.at("in.bmp").assign(data + kPrefix, data + size);
  tessel::loadBmp(rig.state, "in.bmp", x, y, w, h);
  tessel::saveBmp(rig.state, "out.bmp", x, y, w, h);
  return 0;
}

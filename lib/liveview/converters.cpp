// The plain converters: every destination pixel from its own source byte.
#include "lib/liveview/converters.h"

#include <cstring>

#include "lib/liveview/converters_simd.h"

namespace tessel {
namespace {

void indexed8(const uint8_t* source, uint8_t* destination, int32_t width) {
  for (int32_t x = 0; x < width; ++x)
    destination[x] = static_cast<uint8_t>(kFirstLiveIndex + (source[x] >> 1));
}

}  // namespace

void convertRgb24Plain(const uint8_t* source, uint8_t* destination, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    destination[3 * x] = destination[3 * x + 1] = destination[3 * x + 2] = source[x];
  }
}

void convertRgb32Plain(const uint8_t* source, uint8_t* destination, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    const uint32_t pixel = source[x] * 0x010101u;
    std::memcpy(destination + 4 * x, &pixel, 4);
  }
}

bool simdConvertersAvailable() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("ssse3");
#else
  return false;
#endif
}

Converter chooseConverter(bool simd, int32_t depth) {
  const bool fast = simd && simdConvertersAvailable();
  switch (depth) {
    case 8:
      return Converter::Indexed8;
    case 24:
      return fast ? Converter::Rgb24Simd : Converter::Rgb24;
    default:
      return fast ? Converter::Rgb32Simd : Converter::Rgb32;
  }
}

LineConverter lineConverter(Converter converter) {
  switch (converter) {
    case Converter::Indexed8:
      return indexed8;
    case Converter::Rgb24:
      return convertRgb24Plain;
    case Converter::Rgb32:
      return convertRgb32Plain;
    case Converter::Rgb24Simd:
      return convertRgb24Simd;
    case Converter::Rgb32Simd:
      return bestRgb32Simd();
  }
  return convertRgb32Plain;
}

void convertView(const ViewGeometry& g, Converter converter, uint8_t* first, int32_t pitch) {
  // The two passes give display rows 2i and 2i + 1 from lines i of passes A and B. They run side by
  // side, row after row, so that the screen is written in order: the same pixels as pass after
  // pass, at a third less time (the processor's prefetch follows one stream better than two).
  const LineConverter convert = lineConverter(converter);
  const auto* sourceA = reinterpret_cast<const uint8_t*>(g.sourceA);
  const auto* sourceB = reinterpret_cast<const uint8_t*>(g.sourceB);
  uint8_t* row = first;
  for (int32_t i = 0; i < g.linesA; ++i, sourceA += g.sourceStep, sourceB += g.sourceStep) {
    convert(sourceA, row, g.width);
    if (i == g.linesB) break;  // an odd height ends with pass A
    convert(sourceB, row + pitch, g.width);
    row += 2 * static_cast<intptr_t>(pitch);
  }
}

}  // namespace tessel

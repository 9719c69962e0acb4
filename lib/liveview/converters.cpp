// The plain converters: every destination pixel from its own source byte.
#include "lib/liveview/converters.h"

#include <algorithm>
#include <cstring>

#include "lib/core/cpu_features.h"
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

bool simdConvertersAvailable() { return cpuHasSsse3(); }

Converter chooseConverter(bool simd, int32_t depth, bool readElsewhere) {
  const bool fast = simd && simdConvertersAvailable();
  switch (depth) {
    case 8:
      return Converter::Indexed8;
    case 24:
      return fast ? Converter::Rgb24Simd : Converter::Rgb24;
    default:
      if (fast && readElsewhere && streamingConverterAvailable()) return Converter::Rgb32Stream;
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
    case Converter::Rgb32Stream:
      return streamingConverterAvailable() ? convertRgb32Stream : bestRgb32Simd();
  }
  return convertRgb32Plain;
}

int32_t pixelBytes(Converter converter) {
  switch (converter) {
    case Converter::Indexed8:
      return 1;
    case Converter::Rgb24:
    case Converter::Rgb24Simd:
      return 3;
    default:
      return 4;
  }
}

void blankLine(Converter converter, uint8_t* destination, int32_t width) {
  const int value = converter == Converter::Indexed8 ? kFirstLiveIndex : 0;
  std::memset(destination, value, static_cast<size_t>(width) * pixelBytes(converter));
}

void convertRows(const ViewGeometry& g, Converter converter, uint8_t* first, int32_t pitch, int32_t top,
                 int32_t bottom) {
  // Both passes are walked side by side, row after row, so that the screen is written in order:
  // the same pixels as pass after pass, at a third less time (the processor's prefetch follows one
  // stream better than two).
  const LineConverter convert = lineConverter(converter);
  bottom = std::min(bottom, g.linesA + g.linesB);
  uint8_t* row = first + static_cast<intptr_t>(top) * pitch;
  for (int32_t r = std::max(top, 0); r < bottom; ++r, row += pitch) {
    if (const uint8_t* source = rowSource(g, r))
      convert(source, row, g.width);
    else
      blankLine(converter, row, g.width);
  }
  // Rows written past the cache are in memory, for the next reader, once this returns.
  if (converter == Converter::Rgb32Stream) finishStreamedRows();
}

void convertView(const ViewGeometry& g, Converter converter, uint8_t* first, int32_t pitch) {
  convertRows(g, converter, first, pitch, 0, g.linesA + g.linesB);
}

}  // namespace tessel

// The five pixel converters of the live view: each turns a line of grey frame-memory bytes into
// display pixels, and runs both passes of a view.
#pragma once

#include <cstdint>

#include "lib/liveview/view_geometry.h"

namespace tessel {

enum class Converter : uint8_t {
  Indexed8,   // one byte: palette index 10 + (v >> 1)
  Rgb24,      // three bytes v, v, v
  Rgb32,      // four bytes v, v, v, 0
  Rgb24Simd,  // the same pixels, 16 at a step
  Rgb32Simd,
  // The 32-bit pixels again, written past this processor's cache straight to memory, for a picture
  // that another process (the window server) reads next: that process then finds no line of it in
  // our cache, and our writes need no line of its cache first.
  Rgb32Stream,
};

// The first palette index the live palette's greys take on an 8-bit display.
inline constexpr int32_t kFirstLiveIndex = 10;

// The converter for a display depth (8, 24 or 32 bits) with or without the SIMD path, for a
// picture that this process reads next or, `readElsewhere`, another one. The SIMD path is taken
// only where the processor has it, whatever the flag says.
Converter chooseConverter(bool simd, int32_t depth, bool readElsewhere = false);

using LineConverter = void (*)(const uint8_t* source, uint8_t* destination, int32_t width);
LineConverter lineConverter(Converter converter);
// The bytes of one display pixel the converter writes.
int32_t pixelBytes(Converter converter);

// `width` pixels as the converter shows a frame-memory byte of 0: black (on an 8-bit display the
// live palette's darkest grey). The rows of a view that have no frame memory behind them get these.
void blankLine(Converter converter, uint8_t* destination, int32_t width);

// Both passes of the view into the locked rectangle at `first`, whose lines are `pitch` apart; rows
// without a source are blank.
void convertView(const ViewGeometry& g, Converter converter, uint8_t* first, int32_t pitch);
// Display rows [top, bottom) of the view alone (row r at first + r * pitch); the rows are in
// memory for any processor when it returns.
void convertRows(const ViewGeometry& g, Converter converter, uint8_t* first, int32_t pitch, int32_t top,
                 int32_t bottom);

// True when the processor runs the SIMD converters.
bool simdConvertersAvailable();

}  // namespace tessel

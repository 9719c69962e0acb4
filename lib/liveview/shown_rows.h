// What each row of the shown picture was converted from. A live view is shown again and again
// while frame memory often stays as it was; a row whose frame-memory bytes are those it was last
// converted from already holds its pixels, where the display keeps the picture between shows, and
// is not converted again; within a row that changed, only the blocks of pixels that changed are.
// The window server then reads what was left from its own cache, as it reads any picture that a
// program put before: a program drawing into frame memory changes a few pixels of many rows.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/liveview/converters.h"
#include "lib/liveview/view_geometry.h"

namespace tessel {

class ShownRows {
 public:
  // Within a row that changed, pixels are compared in blocks of this many (a 32-bit picture's
  // cache line); runs of changed blocks are converted.
  static constexpr int32_t kBlock = 16;

  // Starts a show of the view `g`; `pictureKept` says that the picture holds every row written at
  // the show before (the same picture, written by this process alone), else every row is converted.
  void begin(const ViewGeometry& g, bool pictureKept);
  // Display rows [top, bottom) into the picture at `first` (row r at first + r * pitch): the pixels
  // whose frame memory changed, or all of them. Gives how many pixels were converted.
  int32_t convert(const ViewGeometry& g, Converter converter, uint8_t* first, int32_t pitch, int32_t top,
                  int32_t bottom);
  // The picture no longer holds what was converted (another view, another window).
  void forget() { held_ = false; }

 private:
  // The frame-memory bytes of display row r, as last converted, at r * width_. A row is copied here
  // before it is converted from the copy, so that the picture always shows what the copy holds, even
  // when the board writes the row meanwhile.
  std::vector<uint8_t> grey_;
  int32_t width_ = 0;
  bool held_ = false;  // grey_ describes the picture
};

}  // namespace tessel

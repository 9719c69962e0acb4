// Display seam of the live view: the screen's pixel buffer (lockable by rectangle, with a pitch),
// where a window's client area lies on the desktop, and the screen's palette on palette-indexed
// displays. The system's display lives in a module that the library loads only when a live view
// is created, so that programs without a window never load the window system.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace tessel::platform {

// A rectangle in desktop coordinates: right and bottom lie just outside it.
struct ScreenRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// What the display tells about its pixels.
struct SurfaceDescription {
  bool complete = false;        // size, pitch and pixel format are all known
  bool rgb = false;             // pixels are colours (or palette indexes), not some other encoding
  bool paletteIndexed = false;  // each pixel is an index into the screen's palette
  int32_t bitsPerPixel = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;  // bytes from one display line to the next
  // The picture handed out by lock is read by another process (the window server) at unlock, not
  // by this one.
  bool readElsewhere = false;
};

// One colour of a palette.
struct PaletteColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

class Display {
 public:
  virtual ~Display() = default;

  // False when the description cannot be read.
  virtual bool describe(SurfaceDescription& out) = 0;
  // The client area of `window` in desktop coordinates (0 is the desktop itself); false when the
  // window is unknown.
  virtual bool clientArea(uintptr_t window, ScreenRect& out) = 0;
  virtual ScreenRect desktop() = 0;

  // Gives the first byte of `rect` (which lies inside the desktop) and the pitch, to be written
  // until unlock; the picture belongs to `window`'s client area. 0 on success, else an error code.
  virtual int32_t lock(uintptr_t window, const ScreenRect& rect, uint8_t** first, int32_t* pitch) = 0;
  // True when the picture handed out by the last lock holds every row as it was written at the lock
  // before it: the same picture, which no one but this process writes. Rows whose pixels stay the
  // same need not be written again then. A display drawn in place, where others draw too, says no.
  virtual bool keepsPicture() const { return false; }
  // Hands rows [top, bottom) of the locked picture, written in full since lock, on to the screen
  // without waiting for them, so that the screen takes them while the next rows are written. Rows
  // are sent in order and at most once; a display that is drawn in place has nothing to do.
  virtual void send(int32_t top, int32_t bottom) {
    (void)top;
    (void)bottom;
  }
  // Makes what was written since lock visible (the rows not sent yet included) and returns once
  // the screen shows it; 0 on success, else an error code.
  virtual int32_t unlock() = 0;

  // Palette-indexed displays. createPalette makes the live palette whose entry k shows at screen
  // index firstIndex + k, first giving the screen an empty palette and remembering the one it had
  // (the former palette). selectPalette puts the live palette into effect for `window`, or, for
  // window 0, gives the screen its former palette back. deletePalette drops the live palette.
  virtual void createPalette(std::span<const PaletteColour> colours, int32_t firstIndex) = 0;
  virtual void selectPalette(uintptr_t window) = 0;
  virtual void deletePalette() = 0;
};

// Opens the display: null with code -1 when there is none, -2 when it refuses this program, -3
// when its screen cannot be reached.
class DisplayOpener {
 public:
  virtual ~DisplayOpener() = default;
  virtual std::unique_ptr<Display> open(int32_t* code) = 0;
};

// The window system's display, loaded from the display module beside the library on first use;
// null when the module cannot be loaded.
DisplayOpener* systemDisplays();

inline constexpr const char* kDisplayModuleName = "libtessel_display.so";

}  // namespace tessel::platform

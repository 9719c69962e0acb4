// Board 0 as the text sample window holds it: bound through the program's own driver link (no
// register normalisation, the plain window to the library), drawn on and cleared, and released
// when the window goes. No toolkit in it.
#pragma once

#include <cstdint>
#include <string>

#include "apps/letterdemo/text_settings.h"
#include "tools/common/driver_link.h"

namespace tessel::apps::letterdemo {

// The numbered text a binding failure shows, or 0 when the board was bound: a driver that cannot
// be opened or refuses the I/O-base request, a refused mapping request, and no board 0 each have
// their own.
int bindingMessage(bool driverOpened, tools::DriverAnswer window, tools::DriverAnswer ioBase);

class LetterBoard {
 public:
  // Binds board 0 and hands the window to the library; the numbered text of the failure, or 0.
  // Nothing is released on failure: release() does that, as the window's end does.
  int bind();
  // OK of the text dialog: registers 0 and 1 set for drawing, the font chosen, the library moved
  // to the current access page, and the text drawn at (x, y) with 255 under the XOR rule.
  void draw(const TextSettings& settings, platform::CodePage page);
  // Zeroes the 512 KB of the current access page, whatever the memory format and precision.
  void clearPage();
  // Unmaps the window (sent whenever the driver is open) and closes the driver.
  void release();

  uintptr_t window() const { return link_.window(); }
  // Why the driver could not be opened, in its own words; empty otherwise.
  const std::string& driverFailure() const { return driverFailure_; }

 private:
  tools::DriverLink link_;
  std::string driverFailure_;
};

}  // namespace tessel::apps::letterdemo

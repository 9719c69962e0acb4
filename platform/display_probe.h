// Whether the windowed programs can reach a display and draw on it, asked before the toolkit
// starts: without one the toolkit would end the process itself, and on a display whose pixels it
// cannot paint (8-bit PseudoColor) it crashes at the first paint, in both cases with no word a
// user could act on.
#pragma once

#include <optional>
#include <string>

struct xcb_connection_t;

namespace tessel::platform {

// The probe's X connection stays open as long as the probe: an X server whose last client leaves
// resets itself and turns away the connections that arrive meanwhile, so the probe is kept until
// the toolkit (or the live view) has made its own connection.
class DisplayProbe {
 public:
  enum class Use {
    Toolkit,  // the platform the toolkit is told to use (QT_QPA_PLATFORM); X11 unless told otherwise
    X11,      // the X display itself, for a program whose toolkit windows the live view draws in
  };

  explicit DisplayProbe(Use use = Use::Toolkit);
  ~DisplayProbe();
  DisplayProbe(const DisplayProbe&) = delete;
  DisplayProbe& operator=(const DisplayProbe&) = delete;

  // Null when a display can be used; otherwise why not, as one short English sentence.
  const std::optional<std::string>& problem() const { return problem_; }
  // True when the problem is the display's pixels, not its absence: a display was reached.
  bool reached() const { return connection_ != nullptr; }

 private:
  bool connectX();

  xcb_connection_t* connection_ = nullptr;
  std::optional<std::string> problem_;
};

// Why the toolkit cannot paint windows whose pixels have `depth` bits of the X visual class
// `visualClass` (XCB_VISUAL_CLASS_*), or null when it can. It paints only in true colour of 15 bits
// or more: its window buffers have no format for the indexed pixels of smaller displays.
std::optional<std::string> toolkitCannotDraw(int depth, int visualClass);

}  // namespace tessel::platform

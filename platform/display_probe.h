// Whether the windowed programs can reach a display, asked before the toolkit starts: without
// one the toolkit would end the process itself, with no word a user could act on.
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
    X11,      // the X display itself, for parts that draw through Xlib whatever the toolkit uses
  };

  explicit DisplayProbe(Use use = Use::Toolkit);
  ~DisplayProbe();
  DisplayProbe(const DisplayProbe&) = delete;
  DisplayProbe& operator=(const DisplayProbe&) = delete;

  // Null when a display can be used; otherwise why not, as one short English sentence.
  const std::optional<std::string>& problem() const { return problem_; }

 private:
  bool connectX();

  xcb_connection_t* connection_ = nullptr;
  std::optional<std::string> problem_;
};

}  // namespace tessel::platform

// The X11 display is asked for with one connection, kept for the probe's life; the toolkit's windows
// take the visual of the screen's root window, so that visual says whether it can paint them.
#include "platform/display_probe.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace tessel::platform {
namespace {

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

const char* visualClassName(int visualClass) {
  switch (visualClass) {
    case XCB_VISUAL_CLASS_STATIC_GRAY:
      return "StaticGray";
    case XCB_VISUAL_CLASS_GRAY_SCALE:
      return "GrayScale";
    case XCB_VISUAL_CLASS_STATIC_COLOR:
      return "StaticColor";
    case XCB_VISUAL_CLASS_PSEUDO_COLOR:
      return "PseudoColor";
    case XCB_VISUAL_CLASS_TRUE_COLOR:
      return "TrueColor";
    case XCB_VISUAL_CLASS_DIRECT_COLOR:
      return "DirectColor";
    default:
      return "unknown";
  }
}

// The depth and class of the root window's visual of the screen `number`; false when the server
// does not describe it.
bool rootVisual(xcb_connection_t* connection, int number, int& depth, int& visualClass) {
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (; screens.rem > 0 && number > 0; --number) xcb_screen_next(&screens);
  if (screens.rem == 0) return false;
  const xcb_screen_t* screen = screens.data;
  for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(screen); depths.rem > 0;
       xcb_depth_next(&depths)) {
    for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
         xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id != screen->root_visual) continue;
      depth = depths.data->depth;
      visualClass = visuals.data->_class;
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> toolkitCannotDraw(int depth, int visualClass) {
  const bool trueColour =
      visualClass == XCB_VISUAL_CLASS_TRUE_COLOR || visualClass == XCB_VISUAL_CLASS_DIRECT_COLOR;
  if (trueColour && depth >= 15) return std::nullopt;
  return "the display cannot show the windows: it has " + std::to_string(depth) + "-bit " +
         visualClassName(visualClass) + " pixels, and they need true colour of 15 bits or more";
}

DisplayProbe::DisplayProbe(Use use) {
  if (use == Use::X11) {
    connectX();
    return;
  }
  const std::string_view chosen = environment("QT_QPA_PLATFORM");
  // Unless told otherwise, the toolkit takes Wayland where a Wayland display is named, else X11.
  if (chosen.empty() && !environment("WAYLAND_DISPLAY").empty()) return;
  // The toolkit tries the platforms of a ";"-separated list in turn; the first that starts wins.
  std::string_view rest = chosen.empty() ? std::string_view("xcb") : chosen;
  while (!rest.empty()) {
    const size_t end = rest.find(';');
    std::string_view name = rest.substr(0, end);
    name = name.substr(0, name.find(':'));  // options follow a colon
    if (name == "xcb") {
      // Reached, the toolkit takes this display whether or not it can paint there.
      if (connectX()) return;
    } else if (name.starts_with("wayland")) {
      if (!environment("WAYLAND_DISPLAY").empty()) {
        problem_.reset();
        return;
      }
      if (!problem_) problem_ = "no display could be opened: WAYLAND_DISPLAY is not set";
    } else if (!name.empty()) {
      problem_.reset();
      return;  // offscreen, minimal, vnc, ...: no display of ours is needed
    }
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
}

DisplayProbe::~DisplayProbe() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

bool DisplayProbe::connectX() {
  const std::string_view display = environment("DISPLAY");
  if (display.empty()) {
    problem_ = "no display could be opened: DISPLAY is not set";
    return false;
  }
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    problem_ = "no display could be opened: cannot connect to \"" + std::string(display) + "\"";
    return false;
  }
  if (connection_ != nullptr) xcb_disconnect(connection_);
  connection_ = connection;
  problem_.reset();
  int depth = 0, visualClass = -1;
  if (rootVisual(connection, screen, depth, visualClass))
    problem_ = toolkitCannotDraw(depth, visualClass);
  else
    problem_ = "the display does not describe its screen " + std::to_string(screen);
  return true;
}

}  // namespace tessel::platform

// The X11 display is asked for with one connection, kept for the probe's life.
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

}  // namespace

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
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    problem_ = "no display could be opened: cannot connect to \"" + std::string(display) + "\"";
    return false;
  }
  if (connection_ != nullptr) xcb_disconnect(connection_);
  connection_ = connection;
  problem_.reset();
  return true;
}

}  // namespace tessel::platform

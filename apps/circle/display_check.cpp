// Asking for the display before Qt does.
#include "apps/circle/display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace circle {
namespace {

bool xDisplayOpens() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool opened = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return opened;
}

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool displayAvailable() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  const std::string_view platform = chosen != nullptr ? chosen : "";
  // Qt tries the platforms of a ";"-separated list in turn; the first one that starts wins.
  std::string_view rest = platform.empty() ? std::string_view("xcb") : platform;
  while (!rest.empty()) {
    const size_t end = rest.find(';');
    std::string_view name = rest.substr(0, end);
    name = name.substr(0, name.find(':'));  // platform options follow a colon
    if (name == "xcb") {
      if (xDisplayOpens()) return true;
    } else if (name.starts_with("wayland")) {
      if (set("WAYLAND_DISPLAY")) return true;
    } else if (!name.empty()) {
      return true;  // offscreen, minimal, vnc, ...: Qt needs no display of ours
    }
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return false;
}

}  // namespace circle

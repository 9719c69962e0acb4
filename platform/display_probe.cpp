// The X11 display is asked for with one connection that is closed again at once.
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

std::optional<std::string> displayProblem() {
  std::string_view platform = environment("QT_QPA_PLATFORM");
  if (!platform.empty() && !platform.starts_with("xcb")) return std::nullopt;
  if (platform.empty() && !environment("WAYLAND_DISPLAY").empty()) return std::nullopt;
  std::string_view display = environment("DISPLAY");
  if (display.empty()) return "no display could be opened: DISPLAY is not set";
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  int error = xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  if (error != 0) return "no display could be opened: cannot connect to \"" + std::string(display) + "\"";
  return std::nullopt;
}

}  // namespace tessel::platform

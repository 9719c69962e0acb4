// The words tesselctl uses for the board's settings, shared by what it reads (set, lut) and what
// it shows (status), so that a status can be given back to set.
#pragma once

#include <array>
#include <string_view>

namespace tessel::control {

// By the memory-format field (register 0 bits 1-2).
inline constexpr std::array<std::string_view, 4> kFormatWords = {"mix", "even", "odd", "frame"};
// By the display-source field (register 0 bits 3-4); the panel cannot choose "none".
inline constexpr std::array<std::string_view, 4> kDisplayWords = {"none", "live", "frame", "superimpose"};
// By write-page mode (register 3 bits 0-2); mode 1 shows as off, as on the panel. The dual pages
// are modes of boards before revision 5, the same-bank pages those of later boards.
inline constexpr std::array<std::string_view, 8> kWritePageWords = {
    "off", "off", "exclusive0", "exclusive1", "dual0", "dual1", "samebank0", "samebank1"};
inline constexpr std::array<std::string_view, 3> kLutWords = {"off", "gamma", "invert"};  // by LutMode

inline constexpr std::string_view onOff(bool on) { return on ? "on" : "off"; }

}  // namespace tessel::control

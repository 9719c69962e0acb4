// The settings file "tessel.dfn": the register image, the integration count and the gamma of the
// control panel, one "KEY=value" line each, from one run of the panel to the next.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/core/library_state.h"
#include "platform/file.h"

namespace tessel::panel {

// In the current directory.
inline constexpr const char* kSettingsFileName = "tessel.dfn";

// The gamma values the panel can set; a file's gamma is brought into this range.
inline constexpr double kMinGamma = 0.01;
inline constexpr double kMaxGamma = 9.99;

// Reads the settings file to its end, a piece of at most 99 characters at a time. Without one the
// register image becomes 0 and the rest stays. Lines that match no key, or carry no usable value,
// are ignored; the averaging mode follows the register image's averaging code (off when it is none
// of the known codes). A gamma outside the panel's range is brought into it; the value as read is
// kept in gammaAsRead, which the file is written with.
void readSettings(BoardControlState& state, platform::FileSystem& files,
                  const char* path = kSettingsFileName);

// The averaging mode of the state's register image: the index of its code, off when it has none;
// a counting mode also becomes the count the average mode resumes.
void takeAveragingMode(BoardControlState& state);

// One line of the file, without its line end: the key it sets, if any, takes the value.
void applySettingsLine(BoardControlState& state, std::string_view line);

// The file's three lines; the register image carries the current averaging mode's code, the
// gamma is the one read from a file until the panel sets its own.
std::string formatSettings(const BoardControlState& state);

// A gamma as the panel shows and saves it: two decimals, "." as the decimal point ("2.20").
std::string formatGamma(double gamma);
// A register value as the panel and tesselctl show it: upper-case hexadecimal digits, at least
// `digits` of them, zeros in front ("0050").
std::string formatHex(uint32_t value, int digits);

// Replaces the settings file as a whole. 0, or the library error: ErrFileOpen when the file
// cannot be made or put in place, ErrFileWrite when writing it fails; the old file then stays.
int32_t writeSettings(const BoardControlState& state, platform::FileSystem& files,
                      const char* path = kSettingsFileName);

// The frames an integrating capture accumulates: the settings file's count (2 without a file),
// brought into 0-kMaxIntegrationFrames. The control panel, tesselctl and the capture API all take
// it from here.
int32_t readIntegrationCount(platform::FileSystem& files, const char* path = kSettingsFileName);

// Replaces the settings file with one whose integration count is `count`: the register image and
// the gamma stay the file's, or, without a file, are those of `current` (the board's). 0 or the
// library error of writeSettings.
int32_t writeIntegrationCount(const BoardControlState& current, int32_t count, platform::FileSystem& files,
                              const char* path = kSettingsFileName);

}  // namespace tessel::panel

// The names and values of tesselctl's settings and the panel control each one works.
#include "lib/control/assignment.h"

#include <algorithm>
#include <charconv>

#include "lib/control/vocabulary.h"
#include "lib/panel/board_control.h"

namespace tessel::control {
namespace {

using panel::PanelEvent;
namespace id = panel::id;

template <size_t N>
std::optional<size_t> indexOf(const std::array<std::string_view, N>& words, std::string_view word) {
  auto found = std::find(words.begin(), words.end(), word);
  if (found == words.end()) return std::nullopt;
  return static_cast<size_t>(found - words.begin());
}

std::optional<bool> readOnOff(std::string_view value) {
  if (value == "on") return true;
  if (value == "off") return false;
  return std::nullopt;
}

std::optional<int> readInteger(std::string_view value) {
  int number = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return number;
}

// A gamma as the panel's control holds it: 0.01 to 9.99 with at most two decimals, in hundredths.
std::optional<int> readGammaHundredths(std::string_view value) {
  const size_t point = value.find('.');
  std::string_view whole = value.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : value.substr(point + 1);
  if (whole.size() != 1 || whole[0] < '0' || whole[0] > '9') return std::nullopt;
  if (point != std::string_view::npos && (fraction.empty() || fraction.size() > 2)) return std::nullopt;
  int hundredths = (whole[0] - '0') * 100;
  int scale = 10;
  for (char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    hundredths += (c - '0') * scale;
    scale /= 10;
  }
  if (hundredths < 1) return std::nullopt;
  return hundredths;
}

// The count index of an averaging count (2 to 256, a power of two).
std::optional<int> readCountIndex(std::string_view value) {
  std::optional<int> count = readInteger(value);
  for (int index = 1; index <= 8 && count; ++index)
    if (*count == (1 << index)) return index;
  return std::nullopt;
}

struct Reading {
  std::vector<PanelEvent> events;
  Assignment::Boards boards = Assignment::Boards::All;
  std::string_view expected;  // the values the name takes, for the message when none matched
};

Reading choose(std::string_view name, std::string_view value) {
  auto click = [](int control) { return std::vector<PanelEvent>{PanelEvent::click(control)}; };
  auto check = [&](int control, std::string_view expected) {
    auto on = readOnOff(value);
    return Reading{on ? std::vector<PanelEvent>{PanelEvent::check(control, *on)} : std::vector<PanelEvent>{},
                   Assignment::Boards::All, expected};
  };
  if (name == "format") {
    auto i = indexOf(kFormatWords, value);
    return {
        i ? click(id::kMix + static_cast<int>(*i)) : std::vector<PanelEvent>{}, {}, "mix, even, odd, frame"};
  }
  if (name == "precision") {
    std::vector<PanelEvent> events;
    if (value == "8" || value == "10") events.push_back(PanelEvent::check(id::kTenBit, value == "10"));
    return {events, {}, "8, 10"};
  }
  if (name == "display") {
    auto i = indexOf(kDisplayWords, value);
    if (!i || *i == 0) return {{}, {}, "live, frame, superimpose (the panel has no choice of none)"};
    return {click(id::kLiveImage + static_cast<int>(*i) - 1), {}, {}};
  }
  if (name == "aux-image") return check(id::kAuxImage, "on, off");
  if (name == "position-correction") return check(id::kPositionCorrection, "on, off");
  if (name == "burst") return check(id::kBurst, "on, off");
  if (name == "camera") return check(id::kCameraConnect, "on, off");
  if (name == "continuous") return check(id::kContinuous, "on, off");
  if (name == "page") {
    auto page = readInteger(value);
    if (!page || *page < 0 || *page > 3) return {{}, {}, "0, 1, 2, 3"};
    return {click(id::kPage0 + *page), {}, {}};
  }
  if (name == "averaging") {
    static constexpr std::array<std::string_view, 3> kModes = {"off", "average", "integrate"};
    static constexpr int kControls[] = {id::kAveragingOff, id::kAverage, id::kIntegrate};
    auto i = indexOf(kModes, value);
    return {i ? click(kControls[*i]) : std::vector<PanelEvent>{}, {}, "off, average, integrate"};
  }
  if (name == "count") {
    auto index = readCountIndex(value);
    if (!index) return {{}, {}, "2, 4, 8, 16, 32, 64, 128, 256"};
    return {{PanelEvent::position(id::kCountUpDown, *index - 1)}, {}, {}};
  }
  if (name == "lut") {
    static constexpr int kControls[] = {id::kLutOff, id::kLutGamma, id::kLutInvert};
    auto i = indexOf(kLutWords, value);
    return {i ? click(kControls[*i]) : std::vector<PanelEvent>{}, {}, "off, invert, gamma"};
  }
  if (name == "gamma") {
    auto hundredths = readGammaHundredths(value);
    if (!hundredths) return {{}, {}, "0.01 to 9.99, at most two decimals"};
    return {{PanelEvent::position(id::kGammaUpDown, *hundredths)}, {}, {}};
  }
  if (name == "write-page") {
    static constexpr int kControls[] = {id::kWritePageOff, id::kWritePageOff, id::kWritePage0,
                                        id::kWritePage1,   id::kDualPage0,    id::kDualPage1,
                                        id::kDualPage0,    id::kDualPage1};
    auto mode = indexOf(kWritePageWords, value);
    if (!mode) return {{}, {}, "off, exclusive0, exclusive1, dual0, dual1, samebank0, samebank1"};
    const int control = kControls[*mode];
    Assignment::Boards boards = *mode >= 6   ? Assignment::Boards::FromRevision5
                                : *mode >= 4 ? Assignment::Boards::BeforeRevision5
                                             : Assignment::Boards::All;
    return {click(control), boards, {}};
  }
  return {};
}

}  // namespace

std::optional<Assignment> readAssignment(std::string_view text, std::string& why) {
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    why.assign(1, '\'').append(text).append("' is not NAME=VALUE");
    return std::nullopt;
  }
  const std::string_view name = text.substr(0, equals);
  const std::string_view value = text.substr(equals + 1);
  // The integration count is no panel control: it goes to the settings file.
  if (name == "integration-count") {
    auto count = readInteger(value);
    if (count && *count >= 1 && *count <= panel::kMaxIntegrationFrames)
      return Assignment{std::string(text), {}, Assignment::Boards::All, *count};
    why = std::string(text) + ": unknown value; integration-count takes 1 to 1800 (frames)";
    return std::nullopt;
  }
  Reading reading = choose(name, value);
  if (reading.events.empty()) {
    if (reading.expected.empty()) {
      why = "unknown name '" + std::string(name) + "' (tesselctl --help lists them)";
    } else {
      why = std::string(text) + ": unknown value; " + std::string(name) + " takes " +
            std::string(reading.expected);
    }
    return std::nullopt;
  }
  return Assignment{std::string(text), std::move(reading.events), reading.boards, std::nullopt};
}

const char* const kAssignmentHelp =
    "  format=mix|even|odd|frame        memory format (mixed fields, even field, odd field, frame)\n"
    "  precision=8|10                   8-bit or 10-bit precision\n"
    "  display=live|frame|superimpose   display source: input, frame memory, both\n"
    "  aux-image=on|off                 auxiliary image (boards before revision 5, 10-bit only)\n"
    "  position-correction=on|off       position correction (boards before revision 5)\n"
    "  page=0|1|2|3                     access page (2 and 3 with full memory in 8-bit precision;\n"
    "                                   1 in 10-bit precision with full memory)\n"
    "  burst=on|off                     burst capture\n"
    "  camera=on|off                    frame-shutter camera connected\n"
    "  continuous=on|off                continuous capture\n"
    "  averaging=off|average|integrate  averaging unit mode (a board with the unit)\n"
    "  count=2|4|8|16|32|64|128|256     frames averaged, with averaging=average (128 and 256 on\n"
    "                                   the extended unit)\n"
    "  lut=off|invert|gamma             input look-up table (revision 5 and later)\n"
    "  gamma=G                          gamma of the gamma table, 0.01-9.99 (revision 5 and later)\n"
    "  write-page=off|exclusive0|exclusive1|dual0|dual1|samebank0|samebank1\n"
    "                                   write page (a board with the function; dual pages before\n"
    "                                   revision 5, same-bank pages from revision 5; page 1 modes\n"
    "                                   in 8-bit precision)\n"
    "  integration-count=N              frames averaging=integrate accumulates, 1-1800 (kept in\n"
    "                                   tessel.dfn here, as the panel keeps it)\n";

}  // namespace tessel::control

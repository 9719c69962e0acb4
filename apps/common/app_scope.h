// Where the copies of one windowed program meet: a name and a private directory per user. A
// simulated machine chosen with TESSEL_SIM_DIR is a scope of its own, so that copies working on
// different machines (tests running side by side, for one) never count or find each other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessel::apps {

// "tessel-<program>-<uid>", followed by "-<hash of TESSEL_SIM_DIR>" when that is set.
std::string scopeName(std::string_view program);

// A directory only this user can enter: $XDG_RUNTIME_DIR when it is set and the user's own,
// else /tmp/tessel-<uid>, made with mode 0700 when missing. Null when neither can be had safely
// (for instance when the /tmp directory belongs to someone else); `why` then says so.
std::optional<std::string> privateDirectory(std::string* why = nullptr);

}  // namespace tessel::apps

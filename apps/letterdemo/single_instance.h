// One copy per user: the first copy listens on a local socket in the user's private directory; a
// later start finds it there, asks it to come forward and ends. A lock file makes the look and the
// start of listening one step, so a socket left by a killed copy is replaced, never a live one.
#pragma once

#include <QLocalServer>
#include <functional>
#include <memory>
#include <string>

namespace tessel::apps::letterdemo {

class SingleInstance {
 public:
  // The socket's path for this user (and simulated machine); empty when no private directory
  // can be had (`why` then says why).
  static std::string socketPath(std::string* why = nullptr);

  // True when this is the first copy (it now listens, and `comeForward` runs on each later
  // start); false when a running copy was found and asked to come forward.
  bool claim(const std::string& path, std::function<void()> comeForward);

 private:
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> comeForward_;
};

// The request a later start sends, and the answer of the running copy.
inline constexpr const char* kComeForward = "come-forward\n";
inline constexpr const char* kCameForward = "came-forward\n";

}  // namespace tessel::apps::letterdemo

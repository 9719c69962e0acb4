// A private X server for the tests of windows: Xvfb on a free display number at the depth asked,
// made the process's $DISPLAY while it runs.
#pragma once

#include <sys/types.h>

#include <string>

namespace tessel::test {

class XvfbServer {
 public:
  // Extra arguments go to Xvfb as they stand (e.g. "-extension MIT-SHM").
  explicit XvfbServer(int depth, const std::string& extra = "");
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // False when Xvfb is not installed; the reason a start failed otherwise.
  static bool installed();
  bool running() const { return pid_ > 0 && !display_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& display() const { return display_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string oldDisplay_;
  bool hadOldDisplay_ = false;
  std::string error_;
};

}  // namespace tessel::test

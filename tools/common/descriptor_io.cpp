#include "tools/common/descriptor_io.h"

#include <unistd.h>

#include <cerrno>

namespace tessel::tools {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

int ByteReader::next() {
  if (at_ == end_) {
    if (ended_ || failed_) return kEnd;
    ssize_t got;
    do {
      got = ::read(fd_, buffer_, sizeof buffer_);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      (got == 0 ? ended_ : failed_) = true;
      return kEnd;
    }
    at_ = 0;
    end_ = static_cast<size_t>(got);
  }
  return buffer_[at_++];
}

}  // namespace tessel::tools

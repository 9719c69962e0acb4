// Filling the gaps among descriptors 0-2 with /dev/null.
#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tessel::platform {

void openStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one, since those below it are open by now.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened == fd) continue;
    // Without /dev/null nothing safe can be put there: stop before anything is misdirected.
    if (opened < 0 || ::dup2(opened, fd) != fd) ::_exit(127);
    ::close(opened);
  }
}

}  // namespace tessel::platform

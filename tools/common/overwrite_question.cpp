// Single keys from the terminal: raw mode for as long as the question waits, restored on every
// path, also when the user interrupts the program.
#include "tools/common/overwrite_question.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace tessel::tools {
namespace {

// 'Y', 'N', or 0 for any other key.
char answerOf(int key) {
  if (key == 'y' || key == 'Y') return 'Y';
  if (key == 'n' || key == 'N') return 'N';
  return 0;
}

// The terminal's settings while a question waits, for the signal handler to put back.
int ttyFd = -1;
termios savedSettings;

void restoreAndReraise(int signalNumber) {
  tcsetattr(ttyFd, TCSANOW, &savedSettings);
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

bool readFromTerminal(int fd) {
  termios raw = savedSettings;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ttyFd = fd;
  struct sigaction action = {}, oldInt = {}, oldTerm = {}, oldQuit = {};
  action.sa_handler = restoreAndReraise;
  sigaction(SIGINT, &action, &oldInt);
  sigaction(SIGTERM, &action, &oldTerm);
  sigaction(SIGQUIT, &action, &oldQuit);
  tcsetattr(fd, TCSANOW, &raw);
  char answer = 0;
  while (answer == 0) {
    unsigned char key = 0;
    ssize_t got = read(fd, &key, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the terminal went away: decline
    answer = answerOf(key);
  }
  tcsetattr(fd, TCSANOW, &savedSettings);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  ttyFd = -1;
  return answer == 'Y';
}

}  // namespace

bool readYesNoKey(int fallback) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    if (tcgetattr(fd, &savedSettings) == 0) {
      bool yes = readFromTerminal(fd);
      close(fd);
      return yes;
    }
    close(fd);
  }
  // Without a terminal one line answers: its characters count as keys, and a line that holds
  // neither Y nor N declines, as the end of the input does.
  for (unsigned char key = 0;;) {
    const ssize_t got = read(fallback, &key, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || key == '\n') return false;
    if (char answer = answerOf(key)) return answer == 'Y';
  }
}

}  // namespace tessel::tools

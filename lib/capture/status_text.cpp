// The sentences of the capture API's statuses.
#include "lib/capture/status_text.h"

#include "lib/tessel.h"

namespace tessel::capture {

const char* statusText(int status) {
  switch (status) {
    case TESSEL_OK:
      return "success";
    case TESSEL_E_INVALID:
      return "invalid argument: a null handle or buffer, a depth other than 8 or 16, or a stride shorter "
             "than a line";
    case TESSEL_E_BUFFER:
      return "the buffer is smaller than the frame";
    case TESSEL_E_NO_DRIVER:
      return "the board driver cannot be opened";
    case TESSEL_E_NO_BOARD:
      return "there is no board of that index";
    case TESSEL_E_REMOVED:
      return "the board no longer answers: it was removed";
    case TESSEL_E_CAPTURE_STUCK:
      return "the board did not end the capture within its frames and some to spare";
    case TESSEL_E_NO_VIDEO:
      return "the field toggle stopped: no video reaches the board";
    case TESSEL_E_STREAMING:
      return "not possible in this state of the stream (capture or controls while streaming, or next or "
             "stop without start)";
    case TESSEL_E_NO_MEMORY:
      return "out of memory";
    case TESSEL_E_OUTSIDE_MEMORY:
      return "the frame would run past the board's frame memory";
    case TESSEL_E_CONTROL:
      return "a control assignment was refused (unknown name or value, or one the board cannot take); "
             "nothing was applied";
    default:
      return "unknown status";
  }
}

}  // namespace tessel::capture

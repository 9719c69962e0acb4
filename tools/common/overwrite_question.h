// The answer to a yes/no question, read as single keys from the terminal.
#pragma once

#include "tools/common/descriptor_io.h"

namespace tessel::tools {

// Waits for Y or N (either case) and returns true for Y; every other key is ignored. Keys come from
// the controlling terminal (/dev/tty) without echo and without waiting for Enter, even when
// standard input is redirected. Without a terminal the keys are the characters of one line of
// descriptor `fallback`, read a byte at a time so that nothing after the line is taken; a line
// without Y or N, and the end of the terminal's or of `fallback`'s input, answer N.
bool readYesNoKey(int fallback = kStandardInput);

}  // namespace tessel::tools

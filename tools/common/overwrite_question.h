// The answer to a yes/no question, read as single keys from the terminal.
#pragma once

#include <cstdio>

namespace tessel::tools {

// Waits for Y or N (either case) and returns true for Y; every other key is ignored. Keys come from
// the controlling terminal (/dev/tty) without echo and without waiting for Enter, even when
// standard input is redirected. Without a terminal the keys are the characters of one line of
// `fallback`; a line without Y or N, and the end of the terminal's or of `fallback`'s input, answer N.
bool readYesNoKey(std::FILE* fallback = stdin);

}  // namespace tessel::tools

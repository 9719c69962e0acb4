// What each status of the capture API means, in a sentence.
#pragma once

namespace tessel::capture {

// The sentence for a TESSEL_OK or TESSEL_E_* status; never null.
const char* statusText(int status);

}  // namespace tessel::capture

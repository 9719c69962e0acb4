// Which driver path the library takes: the NT device with a request per register access, or the
// 9x virtual device that only maps memory, with ports reached directly.
#pragma once

namespace tessel::platform {

// True unless TESSEL_PLATFORM=9x is set in the environment.
bool platformIsNt();

}  // namespace tessel::platform

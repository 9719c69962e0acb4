// Standard input, output and error of a program, made safe before anything else opens a file.
#pragma once

namespace tessel::platform {

// Opens /dev/null on each of descriptors 0, 1 and 2 that the program was started without. Called
// first in main: otherwise the next file the program opens (the simulated board's store, a
// script, a picture) would take the free number, so that messages meant for standard output
// would land in that file and a script read from standard input would be that file.
void openStandardDescriptors();

}  // namespace tessel::platform

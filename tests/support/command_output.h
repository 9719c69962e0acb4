// What a shell command writes on standard output, for tests that run programs through a shell.
#pragma once

#include <string>

namespace tessel::test {

// Runs `command` with /bin/sh and gives all it wrote on standard output. `status`, when given,
// receives the exit status (128 + the signal for a command killed by one, -1 when none ran).
std::string commandOutput(const std::string& command, int* status = nullptr);

}  // namespace tessel::test

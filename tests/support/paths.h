// Where the tests find the built programs, the library and the source tree: the environment
// variable of the same name when it is set, else the build that made the test.
#pragma once

#include <cstdlib>
#include <string>

namespace tessel::test {

inline std::string pathFromEnvironment(const char* name, const char* built) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : built;
}

inline std::string binDir() { return pathFromEnvironment("TESSEL_BIN_DIR", TESSEL_TEST_BIN_DIR); }
inline std::string libDir() { return pathFromEnvironment("TESSEL_LIB_DIR", TESSEL_TEST_LIB_DIR); }
inline std::string sourceDir() { return pathFromEnvironment("TESSEL_SOURCE_DIR", TESSEL_TEST_SOURCE_DIR); }

}  // namespace tessel::test

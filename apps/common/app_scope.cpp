// Scope names and the private directory.
#include "apps/common/app_scope.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tessel::apps {
namespace {

// FNV-1a: a short stable tag for a directory path (no security rests on it: the objects named
// with it are checked for their owner when opened).
uint64_t hashOf(std::string_view text) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : text) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool isOwnPrivateDirectory(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

std::string scopeName(std::string_view program) {
  std::string name = "tessel-" + std::string(program) + "-" + std::to_string(geteuid());
  const char* machine = std::getenv("TESSEL_SIM_DIR");
  if (machine != nullptr && *machine != '\0') {
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(hashOf(machine)));
    name += "-";
    name += tag;
  }
  return name;
}

std::optional<std::string> privateDirectory(std::string* why) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime == '/' && isOwnPrivateDirectory(runtime)) return std::string(runtime);
  std::string fallback = "/tmp/tessel-" + std::to_string(geteuid());
  if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
    if (why != nullptr) *why = fallback + ": " + std::strerror(errno);
    return std::nullopt;
  }
  if (!isOwnPrivateDirectory(fallback)) {
    if (why != nullptr) *why = fallback + " is not a directory that only you can enter";
    return std::nullopt;
  }
  return fallback;
}

}  // namespace tessel::apps

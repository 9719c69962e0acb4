// Loading ts_vbas and calling its routines through the entry points found in its handle.
#include "apps/circle/vbas_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "apps/ts_vbas/ts_vbas.h"

namespace circle {

struct VbasLibrary::Routines {
  decltype(&::brdSelect) brdSelect;
  decltype(&::outb) outb;
  decltype(&::vmwr_b) vmwr_b;
  decltype(&::vmwr_d) vmwr_d;
};

std::string libraryDirectoryBesideProgram() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "lib";
  const std::filesystem::path beside = program.parent_path();
  for (const char* relative : {CIRCLE_INSTALLED_LIBRARY_DIR, "../lib"}) {
    const std::filesystem::path directory = (beside / relative).lexically_normal();
    if (std::filesystem::exists(directory / kVbasFileName, error)) return directory.string();
  }
  return (beside / "../lib").lexically_normal().string();
}

VbasLibrary::VbasLibrary(std::string directory) : directory_(std::move(directory)) {}

VbasLibrary::~VbasLibrary() = default;

namespace {

template <typename F>
bool lookUp(void* handle, const char* name, F& entry, std::string& error) {
  entry = reinterpret_cast<F>(dlsym(handle, name));
  if (entry == nullptr) error = std::string(name) + ": " + dlerror();
  return entry != nullptr;
}

}  // namespace

bool VbasLibrary::load() {
  if (tried_) return routines_ != nullptr;
  tried_ = true;
  const std::string path = (std::filesystem::path(directory_) / kVbasFileName).string();
  // Local binding: the routines are reached through this handle only, so that they never stand
  // in for the Tessel library's routines of the same names anywhere else in the process.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error_ = why != nullptr ? why : path;
    return false;
  }
  auto routines = std::make_unique<Routines>();
  if (!lookUp(handle, "brdSelect", routines->brdSelect, error_) ||
      !lookUp(handle, "outb", routines->outb, error_) ||
      !lookUp(handle, "vmwr_b", routines->vmwr_b, error_) ||
      !lookUp(handle, "vmwr_d", routines->vmwr_d, error_))
    return false;
  routines_ = std::move(routines);
  return true;
}

int32_t VbasLibrary::brdSelect(int32_t deviceId, int32_t boardIndex) {
  return load() ? routines_->brdSelect(deviceId, boardIndex) : 0;
}

int32_t VbasLibrary::outb(uint16_t reg, uint16_t value) { return load() ? routines_->outb(reg, value) : 0; }

void VbasLibrary::vmwr_b(int32_t offset, int32_t value) {
  if (load()) routines_->vmwr_b(offset, value);
}

void VbasLibrary::vmwr_d(int32_t offset, int32_t value) {
  if (load()) routines_->vmwr_d(offset, value);
}

}  // namespace circle

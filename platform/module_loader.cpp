// Finds the kit's modules beside the library, checks that they were built for this library, and
// keeps them loaded.
#include "platform/module_loader.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace tessel::platform {
namespace {

std::string directoryOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return ".";
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

std::string moduleDirectory() {
  return directoryOf(reinterpret_cast<const void*>(&moduleDirectory)) + "/tessel";
}

void* loadModule(const std::string& fileName, std::string* error) {
  // The library is single-threaded by contract, but a program's own threads may open a window
  // while another draws text; loading is the one place where that would corrupt state.
  static std::mutex lock;
  static std::map<std::string, void*> loaded;
  std::lock_guard<std::mutex> guard(lock);
  if (auto found = loaded.find(fileName); found != loaded.end()) return found->second;

  std::string path = moduleDirectory() + "/" + fileName;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (module == nullptr) {
    if (error) *error = dlerror();
    return nullptr;
  }
  auto entry = reinterpret_cast<ModuleEntry>(dlsym(module, kModuleEntryName));
  if (entry == nullptr) {
    if (error) *error = path + ": not a module of this kit (no " + kModuleEntryName + ")";
    return nullptr;
  }
  void* interface = entry(kModuleAbi);
  if (interface == nullptr) {
    if (error) *error = path + ": built for another version of the kit";
    return nullptr;
  }
  loaded.emplace(fileName, interface);
  return interface;
}

}  // namespace tessel::platform

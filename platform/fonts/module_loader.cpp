// Loads the font module beside the library on first text use. The library itself links neither
// FreeType nor fontconfig, so programs that draw no text never pay for loading them.
#include <dlfcn.h>

#include <string>

#include "platform/font_rasterizer.h"

namespace tessel::platform {
namespace {

using Entry = FontRasterizer* (*)();

std::string directoryOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return ".";
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

FontRasterizer* loadModule() {
  std::string path =
      directoryOf(reinterpret_cast<const void*>(&systemFontRasterizer)) + "/" + kFontModuleName;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return nullptr;
  auto entry = reinterpret_cast<Entry>(dlsym(module, kFontModuleEntry));
  // The module stays loaded: fonts made by it may live until the process ends.
  return entry == nullptr ? nullptr : entry();
}

}  // namespace

FontRasterizer* systemFontRasterizer() {
  static FontRasterizer* rasterizer = loadModule();
  return rasterizer;
}

}  // namespace tessel::platform

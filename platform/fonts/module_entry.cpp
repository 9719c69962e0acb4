// The font module's one export: the rasteriser, made on the first call with the configuration
// found beside the module.
#include <dlfcn.h>

#include <string>

#include "platform/fonts/freetype_rasterizer.h"
#include "platform/module_loader.h"

namespace {

std::string moduleDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&moduleDirectory), &info) == 0 || info.dli_fname == nullptr) return ".";
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* tessel_module_entry(uint32_t abi) {
  if (abi != tessel::platform::kModuleAbi) return nullptr;
  // Made once and never destroyed: fonts made by it may be released by the library's own state
  // at exit, after this module's static objects would be gone.
  static tessel::platform::FontRasterizer* rasterizer =
      tessel::platform::createFreetypeRasterizer(tessel::platform::fontConfigBeside(moduleDirectory()))
          .release();
  return rasterizer;
}

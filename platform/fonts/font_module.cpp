// The library's way to the rasteriser: the font module, loaded on first text use.
#include "platform/font_rasterizer.h"
#include "platform/module_loader.h"

namespace tessel::platform {

FontRasterizer* systemFontRasterizer() {
  static FontRasterizer* rasterizer = static_cast<FontRasterizer*>(loadModule(kFontModuleName));
  return rasterizer;
}

}  // namespace tessel::platform

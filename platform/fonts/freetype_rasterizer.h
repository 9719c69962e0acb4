// The font rasteriser on FreeType, with faces chosen by fontconfig from the kit's configuration.
#pragma once

#include <memory>
#include <string>

#include "platform/font_rasterizer.h"

namespace tessel::platform {

// Null when FreeType cannot start or the configuration file cannot be read.
std::unique_ptr<FontRasterizer> createFreetypeRasterizer(const std::string& configPath);

// Where the kit's configuration lies relative to the directory of the font module: beside the
// build tree's lib/ directory first, then as installed.
std::string fontConfigBeside(const std::string& moduleDirectory);

}  // namespace tessel::platform

// FreeType start-up and font creation.
#include "platform/fonts/freetype_rasterizer.h"

#include <ft2build.h>
#include <sys/stat.h>
#include FT_FREETYPE_H

#include "platform/fonts/font_matcher.h"
#include "platform/fonts/freetype_font.h"

#ifndef TESSEL_FONTS_CONFIG_FROM_LIBDIR
#define TESSEL_FONTS_CONFIG_FROM_LIBDIR "../share/tessel"
#endif

namespace tessel::platform {
namespace {

constexpr const char* kConfigName = "tessel-fonts.conf";

// Fonts it makes keep its FreeType library and a pointer to its matcher for fallback, so they must
// be released before it is destroyed.
class FreetypeRasterizer : public FontRasterizer {
 public:
  FreetypeRasterizer(FT_Library library, std::unique_ptr<FontMatcher> matcher)
      : library_(library), matcher_(std::move(matcher)) {}
  ~FreetypeRasterizer() override { FT_Done_FreeType(library_); }

  std::unique_ptr<Font> createFont(const FontRequest& request) override {
    // The matcher chooses the face, then serves again as the source of fallback faces for
    // characters that face lacks.
    std::optional<MatchedFace> face = matcher_->match(request);
    if (!face) return nullptr;
    return FreetypeFont::create(library_, *face, request, matcher_.get());
  }

 private:
  FT_Library library_;
  std::unique_ptr<FontMatcher> matcher_;
};

bool isFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// The configuration is read before FreeType starts, so a missing file fails early; if FreeType
// then fails, the matcher is freed with its unique_ptr.
std::unique_ptr<FontRasterizer> createFreetypeRasterizer(const std::string& configPath) {
  std::unique_ptr<FontMatcher> matcher = FontMatcher::create(configPath);
  if (!matcher) return nullptr;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  return std::make_unique<FreetypeRasterizer>(library, std::move(matcher));
}

// For "/opt/k/lib" this tries "/opt/k/lib/../../share/tessel/tessel-fonts.conf" first, then
// "/opt/k/lib/../share/tessel/tessel-fonts.conf".
std::string fontConfigBeside(const std::string& moduleDirectory) {
  std::string buildTree = moduleDirectory + "/../../share/tessel/" + kConfigName;
  if (isFile(buildTree)) return buildTree;
  // The macro joins the literals around it at compile time, so it must be a string literal.
  return moduleDirectory + "/" TESSEL_FONTS_CONFIG_FROM_LIBDIR "/" + kConfigName;
}

}  // namespace tessel::platform

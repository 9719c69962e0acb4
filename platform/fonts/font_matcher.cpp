// Face choice through fontconfig, on a configuration of the kit's own.
#include "platform/fonts/font_matcher.h"

#include <fontconfig/fontconfig.h>

namespace tessel::platform {

std::unique_ptr<FontMatcher> FontMatcher::create(const std::string& configPath) {
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return nullptr;
  // The file names the system's font directories and caches; building the font set reads the
  // caches, so no directory is scanned unless its cache is out of date.
  if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(configPath.c_str()), FcTrue) ||
      !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return nullptr;
  }
  return std::unique_ptr<FontMatcher>(new FontMatcher(config));
}

FontMatcher::~FontMatcher() { FcConfigDestroy(config_); }

std::optional<MatchedFace> FontMatcher::match(const FontRequest& request) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return std::nullopt;
  if (!request.faceName.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.faceName.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(requestedWeight(request)));
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  if (request.charSet == 128) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcConfigSubstitute(config_, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(config_, pattern, &result);
  FcPatternDestroy(pattern);
  if (found == nullptr) return std::nullopt;

  std::optional<MatchedFace> face;
  FcChar8* file = nullptr;
  if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
    face.emplace();
    face->file = reinterpret_cast<const char*>(file);
    int value = 0;
    if (FcPatternGetInteger(found, FC_INDEX, 0, &value) == FcResultMatch) face->index = value;
    if (FcPatternGetInteger(found, FC_SLANT, 0, &value) == FcResultMatch)
      face->italic = value != FC_SLANT_ROMAN;
    if (FcPatternGetInteger(found, FC_WEIGHT, 0, &value) == FcResultMatch)
      face->bold = value >= FC_WEIGHT_DEMIBOLD;
  }
  FcPatternDestroy(found);
  return face;
}

}  // namespace tessel::platform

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

namespace {

// The request as a pattern, with the kit's substitutions and fontconfig's defaults applied.
FcPattern* requestPattern(_FcConfig* config, const FontRequest& request, FcCharSet* covering) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return nullptr;
  if (!request.faceName.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.faceName.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(requestedWeight(request)));
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  if (request.charSet == 128) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  if (covering != nullptr) FcPatternAddCharSet(pattern, FC_CHARSET, covering);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

MatchedFace matchedFace(FcPattern* found, const FcChar8* file) {
  MatchedFace face;
  face.file = reinterpret_cast<const char*>(file);
  int value = 0;
  if (FcPatternGetInteger(found, FC_INDEX, 0, &value) == FcResultMatch) face.index = value;
  if (FcPatternGetInteger(found, FC_SLANT, 0, &value) == FcResultMatch) face.italic = value != FC_SLANT_ROMAN;
  if (FcPatternGetInteger(found, FC_WEIGHT, 0, &value) == FcResultMatch)
    face.bold = value >= FC_WEIGHT_DEMIBOLD;
  return face;
}

// fontconfig's best match for the pattern, which it takes over; null when there is none.
FcPattern* bestMatch(FcConfig* config, FcPattern* pattern) {
  if (pattern == nullptr) return nullptr;
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace

std::optional<MatchedFace> FontMatcher::match(const FontRequest& request) {
  FcPattern* found = bestMatch(config_, requestPattern(config_, request, nullptr));
  if (found == nullptr) return std::nullopt;

  std::optional<MatchedFace> face;
  FcChar8* file = nullptr;
  if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) face = matchedFace(found, file);
  FcPatternDestroy(found);
  return face;
}

std::optional<MatchedFace> FontMatcher::matchCovering(const FontRequest& request, char32_t character) {
  FcCharSet* covering = FcCharSetCreate();
  if (covering == nullptr) return std::nullopt;
  FcCharSetAddChar(covering, character);
  // Coverage weighs more than the family in fontconfig's match, so the request's own family
  // list, with the kind's faces the configuration appends, decides among the faces that hold
  // the character.
  FcPattern* pattern = requestPattern(config_, request, covering);
  FcCharSetDestroy(covering);
  FcPattern* found = bestMatch(config_, pattern);
  if (found == nullptr) return std::nullopt;

  // When no face holds the character the match still names the nearest face: that is no
  // fallback. Nor is a face without outlines, which cannot be sized to the font's em.
  std::optional<MatchedFace> face;
  FcChar8* file = nullptr;
  FcCharSet* charset = nullptr;
  FcBool outline = FcFalse;
  if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch &&
      FcPatternGetCharSet(found, FC_CHARSET, 0, &charset) == FcResultMatch &&
      FcCharSetHasChar(charset, character) &&
      FcPatternGetBool(found, FC_OUTLINE, 0, &outline) == FcResultMatch && outline)
    face = matchedFace(found, file);
  FcPatternDestroy(found);
  return face;
}

}  // namespace tessel::platform

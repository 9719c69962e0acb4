// Chooses the face file for a font request through the kit's own fontconfig configuration, which
// is loaded apart from the user's so that nothing the user configured is read or changed.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/font_rasterizer.h"

struct _FcConfig;

namespace tessel::platform {

struct MatchedFace {
  std::string file;
  int index = 0;
  bool italic = false;  // the face itself is italic or oblique
  bool bold = false;    // the face itself is at least semi-bold
};

class FontMatcher {
 public:
  // Null when the configuration file cannot be read.
  static std::unique_ptr<FontMatcher> create(const std::string& configPath);
  ~FontMatcher();
  FontMatcher(const FontMatcher&) = delete;
  FontMatcher& operator=(const FontMatcher&) = delete;

  std::optional<MatchedFace> match(const FontRequest& request);
  // The face, among those the request's family list prefers, that holds a glyph for the
  // character; none when no outline face holds one.
  std::optional<MatchedFace> matchCovering(const FontRequest& request, char32_t character);

 private:
  explicit FontMatcher(_FcConfig* config) : config_(config) {}
  _FcConfig* config_;
};

// The weight a request asks for: 0 means the regular weight.
inline int requestedWeight(const FontRequest& request) {
  return request.weight <= 0 ? 400 : request.weight > 1000 ? 1000 : request.weight;
}

}  // namespace tessel::platform

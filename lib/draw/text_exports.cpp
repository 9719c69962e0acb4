// C exports of text drawing: thin wrappers over the text modules.
#include <cstring>

#include "lib/core/library_state.h"
#include "lib/draw/text_draw.h"
#include "lib/tessel.h"

using namespace tessel;

extern "C" {

int32_t setdspfont(const void* record) { return setTextFont(libraryState(), record); }

int32_t strdsp(int32_t x, int32_t y, int32_t intensity, int32_t type, const char* text) {
  try {
    // A null string draws as the empty one.
    return drawString(libraryState(), x, y, intensity, type, text == nullptr ? "" : std::string_view(text));
  } catch (...) {
    return static_cast<uint32_t>(type) > 3 ? 0 : 1;
  }
}

int32_t chdsp(int32_t x, int32_t y, int32_t intensity, int32_t type, int32_t code) {
  try {
    return drawCharacter(libraryState(), x, y, intensity, type, code);
  } catch (...) {
    return 1;
  }
}

}  // extern "C"

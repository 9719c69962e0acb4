// C exports of text drawing: thin wrappers over the text modules.
#include "lib/core/c_boundary.h"
#include "lib/core/library_state.h"
#include "lib/draw/text_draw.h"
#include "lib/tessel.h"

using namespace tessel;

extern "C" {

int32_t setdspfont(const void* record) {
  return guardExport(1, [&] { return setTextFont(libraryState(), record); });
}

// For types 0..3 the result is 1 whatever happens; a refusal shows only in the error code.
int32_t strdsp(int32_t x, int32_t y, int32_t intensity, int32_t type, const char* text) {
  return guardReportingExport(static_cast<uint32_t>(type) > 3 ? 0 : 1, [&] {
    // A null string draws as the empty one.
    return drawString(libraryState(), x, y, intensity, type, text == nullptr ? "" : std::string_view(text));
  });
}

int32_t chdsp(int32_t x, int32_t y, int32_t intensity, int32_t type, int32_t code) {
  return guardReportingExport(1, [&] { return drawCharacter(libraryState(), x, y, intensity, type, code); });
}

}  // extern "C"

// A stand-in for tessel_capture that does only its copy-out part: the library's own copy of a frame
// already in frame memory (capture::copyFrameOut) into the caller's buffer, and the frame's info.
// The Python benchmark puts it in the package's place of tessel_capture, so that capture() is
// timed without the simulated board computing a frame, work a real board does itself.
#include <cstddef>
#include <cstdint>

#include "lib/capture/frame_out.h"
#include "lib/tessel.h"

namespace {
const uint8_t* framePage = nullptr;
}

extern "C" {

// The page (frame memory, 8-bit, mix format) the stand-in copies out.
__attribute__((visibility("default"))) void copy_out_stand_in_page(const void* page) {
  framePage = static_cast<const uint8_t*>(page);
}

__attribute__((visibility("default"))) int copy_out_stand_in(tessel_board*, void* dst, size_t stride, size_t,
                                                             int depth, tessel_frame_info* info) {
  tessel::capture::copyFrameOut(tessel::capture::FrameSource{framePage, tessel::MemoryFormat::Mix, false},
                                static_cast<uint8_t*>(dst), stride, static_cast<uint32_t>(depth));
  *info = tessel_frame_info{};
  info->width = TESSEL_FRAME_WIDTH;
  info->height = TESSEL_FRAME_LINES;
  info->bits = 8;
  return TESSEL_OK;
}
}

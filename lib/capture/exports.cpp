// The capture API's C exports: thin wrappers over CaptureBoard, no exception crosses into C.
#include "lib/capture/board_handle.h"
#include "lib/capture/status_text.h"
#include "lib/core/c_boundary.h"
#include "lib/tessel.h"

using tessel::capture::CaptureBoard;
using tessel::capture::Destination;
using tessel::capture::FrameInfo;

namespace {

// The system's driver, ports and files, on the platform path the process's library chose.
tessel::Environment systemEnvironment() {
  const tessel::LibraryState& process = tessel::libraryState();
  return tessel::Environment{process.env.drivers, process.env.ports, process.env.files};
}

void toC(const FrameInfo& from, tessel_frame_info* to) {
  if (to == nullptr) return;
  to->sequence = from.sequence;
  to->timestamp_ns = from.timestampNs;
  to->missed = from.missed;
  to->width = from.width;
  to->height = from.height;
  to->bits = from.bits;
  to->memory_format = from.memoryFormat;
  to->page = from.page;
}

}  // namespace

extern "C" {

TESSEL_API tessel_board* tessel_open(int index, int* error) {
  int status = TESSEL_E_NO_MEMORY;
  tessel_board* board = tessel::guardExport<tessel_board*>(nullptr, [&]() -> tessel_board* {
    const tessel::LibraryState& process = tessel::libraryState();
    auto opened = CaptureBoard::open(systemEnvironment(), process.platformIsNt, index, status);
    if (!opened) return nullptr;
    return new tessel_board{std::move(opened)};
  });
  if (error != nullptr) *error = board != nullptr ? TESSEL_OK : status;
  return board;
}

TESSEL_API void tessel_close(tessel_board* board) {
  tessel::guardExport([&] { delete board; });
}

TESSEL_API int tessel_capture(tessel_board* board, void* dst, size_t stride, size_t size, int depth,
                              tessel_frame_info* info) {
  return tessel::capture::guardedBoard(board, [&](CaptureBoard& b) {
    FrameInfo frame;
    const int status = b.capture(Destination{dst, stride, size, static_cast<uint32_t>(depth)}, frame);
    if (status == TESSEL_OK) toC(frame, info);
    return status;
  });
}

TESSEL_API int tessel_stream_start(tessel_board* board) {
  return tessel::capture::guardedBoard(board, [](CaptureBoard& b) { return b.streamStart(); });
}

TESSEL_API int tessel_stream_next(tessel_board* board, void* dst, size_t stride, size_t size, int depth,
                                  tessel_frame_info* info) {
  return tessel::capture::guardedBoard(board, [&](CaptureBoard& b) {
    FrameInfo frame;
    const int status = b.streamNext(Destination{dst, stride, size, static_cast<uint32_t>(depth)}, frame);
    if (status == TESSEL_OK) toC(frame, info);
    return status;
  });
}

TESSEL_API int tessel_stream_stop(tessel_board* board) {
  return tessel::capture::guardedBoard(board, [](CaptureBoard& b) { return b.streamStop(); });
}

TESSEL_API const char* tessel_strerror(int status) { return tessel::capture::statusText(status); }

TESSEL_API void* tessel_memory(tessel_board* board, size_t* size) {
  const bool open = board != nullptr && board->board;
  if (size != nullptr) *size = open ? TESSEL_WINDOW_SIZE : 0;
  return open ? board->board->memory() : nullptr;
}

TESSEL_API int tessel_bind(tessel_board* board) {
  return tessel::capture::guardedBoard(board, [](CaptureBoard& b) {
    b.bindProcess(tessel::libraryState());
    return static_cast<int>(TESSEL_OK);
  });
}

}  // extern "C"

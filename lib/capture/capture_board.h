// A board bound for capture by its index: its own binding (driver handle, window, I/O base), apart
// from the process's access frame, so that a program that also uses the library's other exports
// keeps working on the board it bound last. Captures one frame with the board's settings, or
// streams frames at the video rate, and copies each out in display order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "lib/capture/board_watch.h"
#include "lib/capture/frame_out.h"
#include "lib/core/library_state.h"
#include "lib/panel/register_port.h"

namespace tessel::capture {

// Where a frame goes: `size` bytes at `data`, line y at data + y x stride, `depth` 8 or 16 bits.
struct Destination {
  void* data = nullptr;
  size_t stride = 0;
  size_t size = 0;
  uint32_t depth = 8;
};

struct FrameInfo {
  uint64_t sequence = 0;    // frames of the video since the first of the stream (captures: count)
  int64_t timestampNs = 0;  // CLOCK_MONOTONIC at the capture's end
  uint32_t missed = 0;      // frames the board took that were not delivered, since the last one
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bits = 0;  // precision the board stored: 8 or 10
  uint8_t memoryFormat = 0;
  uint8_t page = 0;  // the page the frame was captured into
};

// What the registers say a capture will do, read when a capture or a stream starts.
struct CaptureSettings {
  uint8_t register0 = 0;
  uint8_t register2 = 0;  // as read back
  uint8_t register3 = 0;
  MemoryFormat format = MemoryFormat::Mix;
  bool tenBit = false;
  int averagingIndex = 0;   // 0 off, 1-8 averaging 2^index frames, 9 integrating
  uint32_t page = 0;        // the write page when register 3 selects one, else the access page
  bool writePages = false;  // the write-page function is fitted
};
CaptureSettings readCaptureSettings(panel::RegisterPort& port);

class CaptureBoard {
 public:
  // Binds board `index` through the environment's driver; null with the error (TESSEL_E_*).
  static std::unique_ptr<CaptureBoard> open(const Environment& environment, bool platformIsNt, int32_t index,
                                            int& error);
  ~CaptureBoard();
  CaptureBoard(const CaptureBoard&) = delete;
  CaptureBoard& operator=(const CaptureBoard&) = delete;

  // One frame with the board's settings. 0 or TESSEL_E_*.
  int capture(const Destination& to, FrameInfo& info);
  int streamStart();
  int streamNext(const Destination& to, FrameInfo& info);
  // Lets the capture under way end and puts back register 3.
  int streamStop();
  bool streaming() const { return streaming_; }

  // The board's own binding (driver handle, window, I/O base, board-control state), on which the
  // controls work; and the port to its registers, which counts the accesses the driver refused.
  LibraryState& library() { return *library_; }
  panel::LibraryRegisterPort& port() { return port_; }
  int32_t index() const { return index_; }
  // The 2 MB frame-memory window as this binding maps it (TESSEL_WINDOW_SIZE bytes).
  uint8_t* memory() const { return reinterpret_cast<uint8_t*>(library_->frame.memoryBase); }
  // Makes `process` (the library's process-wide state, which the older exports work on) use this
  // board, as setacsfrm binds one. Closing this board undoes it while it is still in force, so
  // that the older exports then behave as before binding instead of touching a released window.
  void bindProcess(LibraryState& process);

 private:
  CaptureBoard(std::unique_ptr<LibraryState> library, int32_t index);
  int checkDestination(const Destination& to, const CaptureSettings& settings) const;
  int startCapture(uint32_t page);  // a one-shot into `page` (register 3 set by the caller)
  int runSingle(const CaptureSettings& settings, int64_t& endNs);
  int prepareAveraging(const CaptureSettings& settings);
  // Waits for the capture under way; `atBoundary` as in EndWait, where the end's boundary is known.
  int waitEnd(EndWait& wait);
  void fill(FrameInfo& info, const CaptureSettings& settings, uint32_t page) const;
  int copyOut(const Destination& to, const CaptureSettings& settings, uint32_t page) const;
  // Sequence and missed frames of a stream's frame that ended at `endNs`.
  void count(FrameInfo& info, int64_t endNs);
  int32_t integrationFrames() const;

  std::unique_ptr<LibraryState> library_;
  int32_t index_;
  LibraryState* boundProcess_ = nullptr;
  panel::LibraryRegisterPort port_;
  BoardWatch watch_;
  const uint8_t* window_ = nullptr;
  uint64_t captures_ = 0;

  // The stream.
  bool streaming_ = false;
  bool paged_ = false;  // the board writes one write page while the other is copied out
  CaptureSettings stream_;
  uint32_t pendingPage_ = 0;  // where the capture under way writes
  bool pending_ = false;
  uint32_t fields_ = 2;     // fields one capture takes
  int64_t startNs_ = 0;     // when the capture under way was started
  int64_t firstEndNs_ = 0;  // the end of the stream's first frame
  int64_t anchorNs_ = 0;    // an end that was seen as it came: a field boundary
  bool delivered_ = false;
  uint64_t sequence_ = 0;
  uint64_t lastSequence_ = 0;
};

}  // namespace tessel::capture

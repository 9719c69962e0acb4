// Captures and streams on a board of one's own. Every capture is a one-shot: it has an end the
// board shows (register 0 bit 0 clears), which is where a frame's timestamp is taken and what
// makes a capture that never ends detectable. A stream keeps a one-shot under way at all times
// where it can, alternating the write page, so the board writes the next frame while the last
// one is copied out.
#include "lib/capture/capture_board.h"

#include <algorithm>
#include <cmath>

#include "board/board_facts.h"
#include "lib/core/binding.h"
#include "lib/panel/board_control.h"
#include "lib/panel/settings_file.h"
#include "lib/tessel.h"

namespace tessel::capture {
namespace {

using namespace tessel::board;

int statusOf(WaitStatus status) {
  switch (status) {
    case WaitStatus::Ok:
      return TESSEL_OK;
    case WaitStatus::Removed:
      return TESSEL_E_REMOVED;
    case WaitStatus::Stuck:
      return TESSEL_E_CAPTURE_STUCK;
    case WaitStatus::NoVideo:
      return TESSEL_E_NO_VIDEO;
  }
  return TESSEL_E_REMOVED;
}

// The averaging index of an averaging code as register 2 reads back; off for a code of none.
int averagingIndexOf(uint8_t register2) {
  if ((register2 & kNoAveragingUnit) != 0) return kAveragingOffIndex;  // no unit fitted
  const uint8_t code = register2 & kAveragingCodeMask;
  const auto* at = std::find(std::begin(kAveragingCodes), std::end(kAveragingCodes), code);
  return at == std::end(kAveragingCodes) ? kAveragingOffIndex
                                         : static_cast<int>(at - std::begin(kAveragingCodes));
}

bool integrating(const CaptureSettings& s) { return s.averagingIndex == kIntegrateIndex; }

// Fields one capture takes: averaging N frames takes N frames; an integrating capture brings out
// in one frame what was integrated before its start.
uint32_t captureFields(const CaptureSettings& s) {
  if (s.averagingIndex >= 1 && s.averagingIndex <= 8) return 2u << s.averagingIndex;
  return 2;
}

uint8_t writePageValue(uint32_t page) {
  return static_cast<uint8_t>((page == 0 ? TESSEL_WRITE_PAGE_0_EXCLUSIVE : TESSEL_WRITE_PAGE_1_EXCLUSIVE) |
                              kWritePageWrite);
}

}  // namespace

CaptureSettings readCaptureSettings(panel::RegisterPort& port) {
  CaptureSettings s;
  s.register0 = port.read8(kRegister0);
  const uint8_t register1 = port.read8(kRegister1);
  s.register2 = port.read8(kRegister2);
  s.register3 = port.read8(kRegister3);
  s.format = memoryFormatOf(s.register0);
  s.tenBit = (register1 & kTenBitPrecision) != 0;
  s.averagingIndex = averagingIndexOf(s.register2);
  s.writePages = (s.register3 & kWritePagePresent) != 0;
  const uint8_t mode = s.register3 & kWritePageModeMask;
  s.page = s.writePages && mode >= TESSEL_WRITE_PAGE_0_EXCLUSIVE ? (mode & 1) : (register1 & kAccessPageMask);
  return s;
}

std::unique_ptr<CaptureBoard> CaptureBoard::open(const Environment& environment, bool platformIsNt,
                                                 int32_t index, int& error) {
  auto library = std::make_unique<LibraryState>(environment, platformIsNt);
  uintptr_t window = 0;
  uint16_t io = 0;
  if (openFrame(*library, kDeviceId, index, &window, &io) == 0) {
    error = TESSEL_E_NO_DRIVER;
    return nullptr;
  }
  if (io == 0xFFFF || window == ~uintptr_t{0} || window == 0) {
    closeFrame(*library, window);
    error = TESSEL_E_NO_BOARD;
    return nullptr;
  }
  error = TESSEL_OK;
  return std::unique_ptr<CaptureBoard>(new CaptureBoard(std::move(library), index));
}

CaptureBoard::CaptureBoard(std::unique_ptr<LibraryState> library, int32_t index)
    : library_(std::move(library)),
      index_(index),
      port_(*library_),
      watch_(port_),
      window_(reinterpret_cast<const uint8_t*>(library_->frame.memoryBase)) {}

void CaptureBoard::bindProcess(LibraryState& process) {
  setAccessFrame(process, library_->frame.memoryBase, library_->frame.ioBase, library_->frame.driverHandle);
  boundProcess_ = &process;
}

CaptureBoard::~CaptureBoard() {
  if (streaming_) streamStop();
  // The process still bound to this board loses it: the window and the driver handle go now.
  if (boundProcess_ != nullptr && boundProcess_->frame.driverHandle == library_->frame.driverHandle &&
      boundProcess_->frame.memoryBase == library_->frame.memoryBase) {
    boundProcess_->frame.driverHandle = 0;
    boundProcess_->mappedWindow = 0;
    boundProcess_->windowReleased = true;
  }
  closeFrame(*library_, library_->frame.memoryBase);
}

int32_t CaptureBoard::integrationFrames() const {
  // The integration count is the control panel's setting, kept in its settings file.
  return panel::readIntegrationCount(*library_->env.files);
}

int CaptureBoard::checkDestination(const Destination& to, const CaptureSettings& settings) const {
  if (to.data == nullptr || (to.depth != 8 && to.depth != 16)) return TESSEL_E_INVALID;
  if (to.stride < to.depth / 8 * size_t{kVisiblePixels}) return TESSEL_E_INVALID;
  if (to.size < frameBytes(settings.format, to.depth, to.stride)) return TESSEL_E_BUFFER;
  return TESSEL_OK;
}

int CaptureBoard::startCapture(uint32_t page) {
  pendingPage_ = page;  // where register 3 (or the access page) now sends it
  uint8_t register0 = 0;
  if (WaitStatus s = watch_.readCapture(register0); s != WaitStatus::Ok) return statusOf(s);
  startNs_ = monotonicNs();
  // Bits 1-6 stay; bit 7 written 0 makes it a one-shot.
  port_.write8(kRegister0, static_cast<uint8_t>((register0 & 0x7E) | kCaptureStart));
  pending_ = true;
  return TESSEL_OK;
}

// The averaging unit takes its code a frame before the capture, as the control panel gives it.
int CaptureBoard::prepareAveraging(const CaptureSettings& settings) {
  if (settings.averagingIndex == kAveragingOffIndex || integrating(settings)) return TESSEL_OK;
  port_.write8(kRegister2, static_cast<uint8_t>(kAveragingCodes[settings.averagingIndex] | kAveragingWrite));
  return statusOf(watch_.waitFields(2));
}

int CaptureBoard::waitEnd(EndWait& wait) {
  // A capture ends on a field boundary `fields_` fields after the field it started in. Where a
  // boundary was seen closely, the boundaries are known; otherwise the start may have been late
  // in its field, and the end may come a field early.
  wait.fields = fields_;
  wait.earliestEndNs = startNs_ + (fields_ - 1) * kFieldNs;
  wait.boundaryKnown = streaming_ && anchorNs_ != 0 && startNs_ >= anchorNs_;
  if (wait.boundaryKnown)
    wait.earliestEndNs = anchorNs_ + ((startNs_ - anchorNs_) / kFieldNs + fields_) * kFieldNs;
  const WaitStatus status = watch_.waitCaptureEnd(wait);
  if (status == WaitStatus::Ok) pending_ = false;
  return statusOf(status);
}

// One capture from start to end in the board's averaging mode; the integrating mode integrates
// the panel's count of frames first and then brings the sum out, as the control panel does.
int CaptureBoard::runSingle(const CaptureSettings& settings, int64_t& endNs) {
  const uint8_t code = static_cast<uint8_t>(kAveragingCodes[settings.averagingIndex] | kAveragingWrite);
  fields_ = captureFields(settings);
  if (integrating(settings)) {
    port_.write8(kRegister2, code);
    if (WaitStatus s = watch_.waitFields(2 * static_cast<uint32_t>(integrationFrames())); s != WaitStatus::Ok)
      return statusOf(s);
    port_.write8(kRegister2, kAveragingOff);
    if (WaitStatus s = watch_.waitFields(2); s != WaitStatus::Ok) return statusOf(s);
    port_.write8(kRegister2, kIntegrateCaptureEnd);
  } else if (int status = prepareAveraging(settings); status != TESSEL_OK) {
    return status;
  }
  if (int status = startCapture(settings.page); status != TESSEL_OK) return status;
  if (settings.averagingIndex != kAveragingOffIndex && (port_.read8(kRegister2) & kAveragingSync) != 0) {
    watch_.waitFields(1);
    port_.write8(kRegister2, code);
  }
  EndWait wait;
  const int status = waitEnd(wait);
  endNs = wait.endNs;
  // The integrating mode is the board's setting: it stays on for the next capture.
  if (integrating(settings)) port_.write8(kRegister2, code);
  return status;
}

void CaptureBoard::fill(FrameInfo& info, const CaptureSettings& settings, uint32_t page) const {
  info.width = kVisiblePixels;
  info.height = frameLines(settings.format);
  info.bits = settings.tenBit ? 10 : 8;
  info.memoryFormat = static_cast<uint8_t>(settings.format);
  info.page = static_cast<uint8_t>(page);
}

int CaptureBoard::copyOut(const Destination& to, const CaptureSettings& settings, uint32_t page) const {
  FrameSource source;
  source.page = window_ + size_t{page} * kPageSize;
  source.format = settings.format;
  source.tenBit = settings.tenBit;
  copyFrameOut(source, static_cast<uint8_t*>(to.data), to.stride, to.depth);
  return TESSEL_OK;
}

int CaptureBoard::capture(const Destination& to, FrameInfo& info) {
  if (streaming_) return TESSEL_E_STREAMING;
  const CaptureSettings settings = readCaptureSettings(port_);
  if (int status = checkDestination(to, settings); status != TESSEL_OK) return status;
  if (size_t{settings.page} * kPageSize + frameSpan(settings.format, settings.tenBit) > kWindowSize)
    return TESSEL_E_OUTSIDE_MEMORY;
  int64_t endNs = 0;
  if (int status = runSingle(settings, endNs); status != TESSEL_OK) return status;
  copyOut(to, settings, settings.page);
  fill(info, settings, settings.page);
  info.sequence = captures_++;
  info.timestampNs = endNs;
  info.missed = 0;
  return TESSEL_OK;
}

int CaptureBoard::streamStart() {
  if (streaming_) return TESSEL_E_STREAMING;
  stream_ = readCaptureSettings(port_);
  // A 10-bit frame spans two pages, so pages 0 and 1 would overlap; an integrating capture is
  // timed by the program from its start to its end.
  paged_ = stream_.writePages && !stream_.tenBit && !integrating(stream_);
  if (!paged_ && size_t{stream_.page} * kPageSize + frameSpan(stream_.format, stream_.tenBit) > kWindowSize)
    return TESSEL_E_OUTSIDE_MEMORY;
  fields_ = captureFields(stream_);
  delivered_ = false;
  sequence_ = 0;
  anchorNs_ = 0;
  pending_ = false;
  if (!integrating(stream_)) {
    if (int status = prepareAveraging(stream_); status != TESSEL_OK) return status;
    uint32_t page = stream_.page;
    if (paged_) {
      page = 0;
      port_.write8(kRegister3, writePageValue(page));
    }
    // The first capture starts just after a field boundary, which dates every later one.
    if (WaitStatus s = watch_.waitFieldChange(anchorNs_); s != WaitStatus::Ok) {
      if (paged_)
        port_.write8(kRegister3,
                     static_cast<uint8_t>((stream_.register3 & kWritePageModeMask) | kWritePageWrite));
      return statusOf(s);
    }
    if (int status = startCapture(page); status != TESSEL_OK) {
      if (paged_)
        port_.write8(kRegister3,
                     static_cast<uint8_t>((stream_.register3 & kWritePageModeMask) | kWritePageWrite));
      return status;
    }
  }
  streaming_ = true;
  return TESSEL_OK;
}

void CaptureBoard::count(FrameInfo& info, int64_t endNs) {
  if (!delivered_) {
    firstEndNs_ = endNs;
    sequence_ = 0;
  } else if (watch_.fieldsFollowReads()) {
    ++sequence_;  // no video time passes between the program's calls
  } else {
    // Counted in fields from the stream's first frame, so that ends on odd fields (a capture that
    // started in the second field of a frame) do not add up rounding: the sequence is the video
    // frame of the end.
    const int64_t fields = (endNs - firstEndNs_ + kFieldNs / 2) / kFieldNs;
    sequence_ = std::max<uint64_t>(sequence_ + 1, static_cast<uint64_t>(fields / fields_));
  }
  info.missed = delivered_ ? static_cast<uint32_t>(sequence_ - lastSequence_ - 1) : 0;
  info.sequence = sequence_;
  info.timestampNs = endNs;
  lastSequence_ = sequence_;
  delivered_ = true;
}

int CaptureBoard::streamNext(const Destination& to, FrameInfo& info) {
  if (!streaming_) return TESSEL_E_STREAMING;
  if (int status = checkDestination(to, stream_); status != TESSEL_OK) return status;
  int64_t endNs = 0;
  if (integrating(stream_)) {
    if (int status = runSingle(stream_, endNs); status != TESSEL_OK) return status;
    copyOut(to, stream_, stream_.page);
    fill(info, stream_, stream_.page);
    count(info, endNs);
    return TESSEL_OK;
  }
  if (!pending_) {
    // The last frame's restart failed: start again.
    if (int status = startCapture(pendingPage_); status != TESSEL_OK) return status;
  }
  // Where the pages alternate, the write page moves to the other page as soon as the frame's
  // last field is over, and the next frame starts at once: the board never idles between frames.
  const uint32_t done = pendingPage_;
  bool moved = false;
  EndWait wait;
  if (paged_) {
    wait.atBoundary = [&] {
      port_.write8(kRegister3, writePageValue(done ^ 1));
      moved = true;
    };
  }
  if (int status = waitEnd(wait); status != TESSEL_OK) {
    // The capture under way still belongs to its page, should it ever end.
    if (moved) port_.write8(kRegister3, writePageValue(done));
    return status;
  }
  endNs = wait.endNs;
  if (!watch_.fieldsFollowReads() && anchorNs_ != 0) {
    // Ends lie on field boundaries. One seen closely dates the later ones; otherwise the end is
    // the boundary the capture reached (when it ended while the program was away) or the last
    // boundary before it was seen.
    if (wait.boundaryNs != 0) {
      anchorNs_ = endNs = wait.boundaryNs;
    } else if (wait.endedBefore) {
      const int64_t startField = (startNs_ - anchorNs_) / kFieldNs;
      endNs = std::min(endNs, anchorNs_ + (startField + fields_) * kFieldNs);
    } else {
      endNs = anchorNs_ + (endNs - anchorNs_) / kFieldNs * kFieldNs;
    }
  }
  int restart = TESSEL_OK;
  if (paged_) {
    if (!moved) port_.write8(kRegister3, writePageValue(done ^ 1));
    restart = startCapture(done ^ 1);
  }
  copyOut(to, stream_, done);
  fill(info, stream_, done);
  count(info, endNs);
  if (!paged_) restart = startCapture(done);
  // A restart that failed is tried again on the next call, which then reports what is wrong.
  (void)restart;
  return TESSEL_OK;
}

int CaptureBoard::streamStop() {
  if (!streaming_) return TESSEL_E_STREAMING;
  streaming_ = false;
  int status = TESSEL_OK;
  if (pending_) {
    // The capture under way still writes its page: it ends before register 3 moves, so that it
    // cannot land in the page register 3 then names.
    EndWait wait;
    status = waitEnd(wait);
  }
  if (paged_)
    port_.write8(kRegister3,
                 static_cast<uint8_t>((stream_.register3 & kWritePageModeMask) | kWritePageWrite));
  pending_ = false;
  return status;
}

}  // namespace tessel::capture

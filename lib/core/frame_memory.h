// Byte, word and dword access to frame memory relative to the memory base, and to any address.
#pragma once

#include <cstdint>
#include <cstring>

#include "board/board_facts.h"
#include "lib/core/lib_error.h"
#include "lib/core/library_state.h"
#include "platform/driver.h"

namespace tessel {

// True when a window is bound: before binding (null), after a failed mapping (all ones) and after
// frmClose released the library's own window, the primitives touch nothing and read 0.
inline bool frameBound(const LibraryState& s) {
  return s.frame.memoryBase != 0 && s.frame.memoryBase != ~uintptr_t{0} && !s.windowReleased;
}

// The one rule for an operation called while no window is bound: it touches neither frame memory
// nor a file and, where it reports errors, reports ErrOutsideFrame, as for a rectangle that lies
// wholly outside the frame. True when a window is bound.
inline bool requireFrame(LibraryState& s) {
  if (frameBound(s)) return true;
  s.fail(ErrOutsideFrame);
  return false;
}

inline uint8_t* frameAt(const LibraryState& s, int32_t offset) {
  return reinterpret_cast<uint8_t*>(s.frame.memoryBase + static_cast<intptr_t>(offset));
}

// Bytes of the 2 MB window from the memory base to its end. Where the library mapped the window
// itself it knows its start; otherwise the base is the window start plus the access page
// (register 1 bits 0-1) times the page size, as the programs place it.
inline uint64_t windowRoomAfterBase(const LibraryState& s, uint8_t register1) {
  if (!frameBound(s)) return 0;
  if (s.mappedWindow != 0) return board::kWindowSize - (s.frame.memoryBase - s.mappedWindow);
  return board::kWindowSize - static_cast<uint64_t>(register1 & board::kAccessPageMask) * board::kPageSize;
}

// Bytes of the window before the memory base, found the same way.
inline uint64_t windowRoomBeforeBase(const LibraryState& s, uint8_t register1) {
  if (!frameBound(s)) return 0;
  if (s.mappedWindow != 0) return s.frame.memoryBase - s.mappedWindow;
  return static_cast<uint64_t>(register1 & board::kAccessPageMask) * board::kPageSize;
}

// Tells the bound board's driver that frame memory from `offset` on, `length` bytes, is about to be
// written in bulk (a load, a large fill), so that a simulated board can map it writable in one go.
inline void prepareFrameWrite(const LibraryState& s, int64_t offset, size_t length) {
  // Only the driver path sends every port access through the handle; elsewhere the handle is
  // whatever the program passed and is never used.
  if (!frameBound(s) || !s.platformIsNt || length == 0) return;
  if (platform::DriverHandle* driver = platform::fromHandle(s.frame.driverHandle))
    driver->prepareFrameWrite(s.frame.memoryBase + static_cast<uintptr_t>(offset), length);
}

template <typename T>
void writeFrame(LibraryState& s, int32_t offset, T value) {
  if (frameBound(s)) std::memcpy(frameAt(s, offset), &value, sizeof value);
}

template <typename T>
T readFrame(const LibraryState& s, int32_t offset) {
  T value = 0;
  if (frameBound(s)) std::memcpy(&value, frameAt(s, offset), sizeof value);
  return value;
}

}  // namespace tessel

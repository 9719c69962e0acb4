// A working buffer for file bytes on their way to frame memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace tessel {

// Not cleared (every byte used is read first), and starting on a cache-line boundary. Empty when
// asked for no bytes or when the memory cannot be had.
class ReadBuffer {
 public:
  static constexpr size_t kCacheLine = 64;

  explicit ReadBuffer(size_t size) {
    if (size == 0) return;
    storage_.reset(new (std::nothrow) uint8_t[size + kCacheLine]);
    if (!storage_) return;
    const auto start = reinterpret_cast<uintptr_t>(storage_.get());
    const uintptr_t aligned = (start + kCacheLine - 1) & ~uintptr_t{kCacheLine - 1};
    data_ = storage_.get() + (aligned - start);
  }
  explicit operator bool() const { return data_ != nullptr; }
  uint8_t* data() const { return data_; }

 private:
  std::unique_ptr<uint8_t[]> storage_;
  uint8_t* data_ = nullptr;
};

}  // namespace tessel

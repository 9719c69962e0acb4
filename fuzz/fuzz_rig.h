// What the harnesses share: a library state on an in-memory board (a 2 MB window on the heap, so
// the sanitizer sees any access outside it, and four registers) and an in-memory file system.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/board_facts.h"
#include "lib/core/library_state.h"

namespace tessel::fuzz {

class MemoryFile final : public platform::File {
 public:
  explicit MemoryFile(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool read(void* buffer, size_t size, size_t& done) override {
    const size_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    done = std::min(size, left);
    if (done > 0) std::memcpy(buffer, bytes_.data() + position_, done);
    position_ += done;
    if (done < size) platform::setLastError(platform::kErrorHandleEof);
    return true;
  }
  bool write(const void* buffer, size_t size, size_t& done) override {
    if (bytes_.size() < position_ + size) bytes_.resize(position_ + size);
    if (size > 0) std::memcpy(bytes_.data() + position_, buffer, size);
    position_ += size;
    done = size;
    return true;
  }
  bool seek(int64_t position, int64_t& landed) override {
    if (position < 0) return false;
    position_ = static_cast<size_t>(position);
    landed = position;
    return true;
  }
  bool skip(int64_t distance, int64_t& landed) override {
    const int64_t to = static_cast<int64_t>(position_) + distance;
    if (distance > INT64_MAX - static_cast<int64_t>(position_) || to < 0) return false;
    return seek(to, landed);
  }
  bool size(uint64_t& bytes) override {
    bytes = bytes_.size();
    return true;
  }

 private:
  std::vector<uint8_t>& bytes_;
  size_t position_ = 0;
};

// A replacement in memory: the bytes take the target's place when committed.
class MemoryReplacement final : public platform::ReplacementFile {
 public:
  explicit MemoryReplacement(std::vector<uint8_t>& target) : target_(target), file_(bytes_) {}
  bool read(void* buffer, size_t size, size_t& done) override { return file_.read(buffer, size, done); }
  bool write(const void* buffer, size_t size, size_t& done) override {
    return file_.write(buffer, size, done);
  }
  bool seek(int64_t position, int64_t& landed) override { return file_.seek(position, landed); }
  bool skip(int64_t distance, int64_t& landed) override { return file_.skip(distance, landed); }
  bool commit() override {
    target_ = bytes_;
    return true;
  }

 private:
  std::vector<uint8_t>& target_;
  std::vector<uint8_t> bytes_;
  MemoryFile file_;
};

class MemoryFiles final : public platform::FileSystem {
 public:
  std::unique_ptr<platform::ReplacementFile> createReplacement(const char* path) override {
    return std::make_unique<MemoryReplacement>(files_[path]);
  }
  std::unique_ptr<platform::File> create(const char* path) override {
    auto& bytes = files_[path];
    bytes.clear();
    return std::make_unique<MemoryFile>(bytes);
  }
  std::unique_ptr<platform::File> openRead(const char* path) override {
    auto found = files_.find(path);
    if (found == files_.end()) return nullptr;
    return std::make_unique<MemoryFile>(found->second);
  }
  std::vector<uint8_t>& at(const std::string& path) { return files_[path]; }

 private:
  std::map<std::string, std::vector<uint8_t>> files_;
};

// Registers 0-3 at I/O base 0x300; every other port reads all ones.
class RegisterPorts final : public platform::PortSpace {
 public:
  static constexpr uint16_t kBase = 0x300;
  std::array<uint8_t, 4> registers{};
  uint8_t in8(uint16_t port) override {
    const auto reg = static_cast<uint16_t>(port - kBase);
    return reg < 4 ? registers[reg] : 0xFF;
  }
  uint16_t in16(uint16_t) override { return 0xFFFF; }
  uint32_t in32(uint16_t) override { return 0xFFFFFFFF; }
  void out8(uint16_t, uint8_t) override {}
  void out16(uint16_t, uint16_t) override {}
  void out32(uint16_t, uint32_t) override {}
};

struct Rig {
  MemoryFiles files;
  RegisterPorts ports;
  std::unique_ptr<uint8_t[]> window{new uint8_t[board::kWindowSize]()};
  LibraryState state{Environment{nullptr, &ports, &files}, false};

  // Binds the window at the page that register 1 names, as the programs do.
  void bindAtAccessPage() {
    const uint32_t page = ports.registers[1] & board::kAccessPageMask;
    state.frame.memoryBase = reinterpret_cast<uintptr_t>(window.get()) + page * board::kPageSize;
    state.frame.ioBase = RegisterPorts::kBase;
  }
};

}  // namespace tessel::fuzz

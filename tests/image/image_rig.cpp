// Test rig of the image files.
#include "tests/image/image_rig.h"

#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "lib/core/binding.h"
#include "board/board_facts.h"

namespace tessel::test {

ImageRig::ImageRig(bool platformIsNt) : library_(store_, platformIsNt) {
  library_.bind();
  state().env.files = &files_;
  setFormat(MemoryFormat::Mix);
  setRegister1(0);
}

void ImageRig::placeAtAccessPage(uint8_t page) {
  setAccessFrame(state(), reinterpret_cast<uintptr_t>(window()) + page * board::kPageSize,
                 state().frame.ioBase, state().frame.driverHandle);
}

uint8_t patternByte(uint32_t seed, uint32_t index) {
  uint32_t v = (index + 1) * 2654435761u ^ (seed + 1) * 40503u;
  return static_cast<uint8_t>(v ^ (v >> 13) ^ (v >> 24));
}

void ImageRig::fillWindow(uint32_t seed) {
  uint8_t* bytes = window();
  for (uint32_t i = 0; i < board::kWindowSize; ++i) bytes[i] = patternByte(seed, i);
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

GuardedWindow::GuardedWindow() {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  mappingSize_ = board::kWindowSize + 2 * page;
  void* at = mmap(nullptr, mappingSize_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) throw std::runtime_error("mmap failed");
  mapping_ = static_cast<uint8_t*>(at);
  data_ = mapping_ + page;
  if (mprotect(data_, board::kWindowSize, PROT_READ | PROT_WRITE) != 0)
    throw std::runtime_error("mprotect failed");
}

GuardedWindow::~GuardedWindow() { munmap(mapping_, mappingSize_); }

}  // namespace tessel::test

// XWD files as xwd writes them; only what the tests compare is read.
#include "tests/support/window_dump.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tessel::test {
namespace {

uint32_t bigEndian(const uint8_t* p) { return uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

}  // namespace

uint32_t WindowDump::pixel(uint32_t x, uint32_t y) const {
  const uint32_t bytes = bitsPerPixel / 8;
  const uint8_t* p = pixels.data() + size_t{y} * bytesPerLine + size_t{x} * bytes;
  uint32_t value = 0;
  for (uint32_t i = 0; i < bytes; ++i) value |= uint32_t{byteOrder == 0 ? p[i] : p[bytes - 1 - i]} << (8 * i);
  return value;
}

bool readWindowDump(const std::string& path, WindowDump& dump) {
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < 100) return false;
  auto word = [&](int i) { return bigEndian(bytes.data() + 4 * i); };
  const uint32_t headerSize = word(0), colours = word(19);
  dump.width = word(4);
  dump.height = word(5);
  dump.byteOrder = word(7);
  dump.bitsPerPixel = word(11);
  dump.bytesPerLine = word(12);
  if (dump.bitsPerPixel % 8 != 0 || dump.bitsPerPixel == 0 || dump.bitsPerPixel > 32) return false;
  size_t at = headerSize;
  if (bytes.size() < at + 12 * size_t{colours}) return false;
  dump.reds.assign(256, 0);
  for (uint32_t i = 0; i < colours; ++i, at += 12) {
    const uint32_t index = bigEndian(&bytes[at]);
    if (index < 256) dump.reds[index] = static_cast<uint16_t>(bytes[at + 4] << 8 | bytes[at + 5]);
  }
  const size_t size = size_t{dump.bytesPerLine} * dump.height;
  if (bytes.size() < at + size) return false;
  dump.pixels.assign(bytes.begin() + at, bytes.begin() + at + size);
  return true;
}

bool dumpWindow(const std::string& window, const std::string& path, WindowDump& dump) {
  const std::string command = "xwd -silent -id " + window + " -out '" + path + "'";
  return std::system(command.c_str()) == 0 && readWindowDump(path, dump);
}

}  // namespace tessel::test

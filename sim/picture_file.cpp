// Reading PGM by hand (its header is a few numbers) and PNG through libpng.
#include "sim/picture_file.h"

#include <png.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "sim/video_input.h"

namespace tessel::sim {
namespace {

constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 28;  // 16384 x 16384

// Puts a picture of `width` x `height` samples of 0..maxValue at the frame's top left.
template <typename Sample>
void placePicture(const Sample& sample, uint32_t width, uint32_t height, uint32_t maxValue,
                  std::vector<uint16_t>& frame) {
  frame.assign(size_t{kInputLines} * kInputWidth, 0);
  for (uint32_t y = 0; y < height && y < kInputLines; ++y)
    for (uint32_t x = 0; x < width && x < kInputWidth; ++x) {
      uint64_t value = std::min<uint64_t>(sample(x, y), maxValue);
      frame[size_t{y} * kInputWidth + x] =
          static_cast<uint16_t>((value * kMaxInputLevel + maxValue / 2) / maxValue);
    }
}

// The header numbers of a PGM file: blanks and "#" comments between them.
bool pgmNumber(const std::string& bytes, size_t& at, uint64_t& value) {
  for (;;) {
    while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    if (at < bytes.size() && bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r') ++at;
      continue;
    }
    break;
  }
  if (at >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[at]))) return false;
  value = 0;
  while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) {
    value = value * 10 + static_cast<uint64_t>(bytes[at++] - '0');
    if (value > 0xFFFFFFFFu) return false;
  }
  return true;
}

bool readPgm(const std::string& path, const std::string& bytes, std::vector<uint16_t>& frame,
             std::string& error) {
  bool plain = bytes[1] == '2';
  size_t at = 2;
  uint64_t width = 0, height = 0, maxValue = 0;
  if (!pgmNumber(bytes, at, width) || !pgmNumber(bytes, at, height) || !pgmNumber(bytes, at, maxValue) ||
      width == 0 || height == 0 || maxValue == 0 || maxValue > 65535) {
    error = path + ": damaged PGM header";
    return false;
  }
  uint32_t sampleBytes = maxValue > 255 ? 2 : 1;
  std::vector<uint32_t> samples;
  samples.reserve(static_cast<size_t>(std::min<uint64_t>(width * height, uint64_t{1} << 24)));
  if (plain) {
    uint64_t value = 0;
    while (samples.size() < width * height && pgmNumber(bytes, at, value))
      samples.push_back(static_cast<uint32_t>(value));
  } else {
    ++at;  // the single blank after the maximum value
    if (at > bytes.size() || (bytes.size() - at) / sampleBytes < width * height) {
      error = path + ": the PGM picture is cut short";
      return false;
    }
    for (uint64_t i = 0; i < width * height; ++i) {
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at + i * sampleBytes);
      samples.push_back(sampleBytes == 2 ? uint32_t{p[0]} << 8 | p[1] : p[0]);  // 16-bit PGM is big-endian
    }
  }
  if (samples.size() < width * height) {
    error = path + ": the PGM picture is cut short";
    return false;
  }
  auto w = static_cast<uint32_t>(width);
  placePicture([&](uint32_t x, uint32_t y) { return samples[size_t{y} * w + x]; }, w,
               static_cast<uint32_t>(height), static_cast<uint32_t>(maxValue), frame);
  return true;
}

bool readPng(const std::string& path, std::vector<uint16_t>& frame, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    error = path + ": " + image.message;
    return false;
  }
  // Only the frame's top left is kept, but libpng decodes the whole picture: refuse one whose
  // pixels would not fit in memory rather than fail while allocating them.
  if (uint64_t{image.width} * image.height > kMaxPicturePixels) {
    error = path + ": the picture is too large (" + std::to_string(image.width) + " x " +
            std::to_string(image.height) + ")";
    png_image_free(&image);
    return false;
  }
  // Sixteen-bit files keep their precision; eight-bit ones are read as they are stored.
  bool deep = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0;
  image.format = deep ? PNG_FORMAT_LINEAR_Y : PNG_FORMAT_GRAY;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  uint32_t width = image.width;
  if (deep) {
    auto sample = [&](uint32_t x, uint32_t y) {
      uint16_t value = 0;
      std::memcpy(&value, bytes.data() + (size_t{y} * width + x) * 2, 2);
      return value;
    };
    placePicture(sample, width, image.height, 65535, frame);
  } else {
    placePicture([&](uint32_t x, uint32_t y) { return bytes[size_t{y} * width + x]; }, width, image.height,
                 255, frame);
  }
  return true;
}

}  // namespace

bool readPictureFile(const std::string& path, std::vector<uint16_t>& frame, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  char head[8] = {};
  file.read(head, sizeof head);
  if (file.gcount() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(head), 0, 8) == 0)
    return readPng(path, frame, error);
  if (file.gcount() >= 2 && head[0] == 'P' && (head[1] == '5' || head[1] == '2')) {
    file.clear();
    file.seekg(0);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return readPgm(path, bytes, frame, error);
  }
  error = path + ": not a PGM or PNG picture";
  return false;
}

}  // namespace tessel::sim

// PGM, BMP and raw files of a frame; PNG files through the PNG module (png_image.cpp).
#include "tools/common/frame_image.h"

#include <algorithm>

#include "lib/image/bmp_file.h"
#include "platform/module_loader.h"
#include "tools/common/png_module.h"

namespace tessel::tools {

std::optional<ImageKind> imageKindOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return std::nullopt;
  std::string extension(name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  if (extension == "png") return ImageKind::Png;
  if (extension == "pgm") return ImageKind::Pgm;
  if (extension == "bmp") return ImageKind::Bmp;
  if (extension == "raw") return ImageKind::Raw;
  return std::nullopt;
}

std::string pgmBytes(const GreyFrame& frame) {
  const bool deep = frame.bits > 8;
  std::string bytes = "P5\n" + std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n" +
                      (deep ? "1023" : "255") + "\n";
  const size_t header = bytes.size();
  bytes.resize(header + frame.levels.size() * (deep ? 2 : 1));
  char* out = bytes.data() + header;
  for (uint16_t level : frame.levels) {
    if (deep) *out++ = static_cast<char>(level >> 8);
    *out++ = static_cast<char>(level & 0xFF);
  }
  return bytes;
}

std::optional<std::string> bmpBytes(const GreyFrame& frame) {
  if (frame.bits > 8) return std::nullopt;
  const auto w = static_cast<int32_t>(frame.width);
  const auto h = static_cast<int32_t>(frame.height);
  const auto headers = bmp::buildGreyHeaders(w, h);
  const auto& palette = bmp::greyPalette();
  const size_t row = bmp::savedRowLength(w);
  std::string bytes(headers.begin(), headers.end());
  bytes.append(palette.begin(), palette.end());
  const size_t data = bytes.size();
  bytes.resize(data + row * frame.height, '\0');
  for (uint32_t y = 0; y < frame.height; ++y) {  // bottom row first
    const uint16_t* line = frame.levels.data() + size_t{frame.height - 1 - y} * frame.width;
    std::transform(line, line + frame.width, bytes.begin() + static_cast<ptrdiff_t>(data + y * row),
                   [](uint16_t level) { return static_cast<char>(level); });
  }
  return bytes;
}

std::string rawBytes(const GreyFrame& frame) {
  const bool deep = frame.bits > 8;
  std::string bytes(frame.levels.size() * (deep ? 2 : 1), '\0');
  char* out = bytes.data();
  for (uint16_t level : frame.levels) {
    *out++ = static_cast<char>(level & 0xFF);
    if (deep) *out++ = static_cast<char>(level >> 8);
  }
  return bytes;
}

std::optional<std::string> pngBytes(const GreyFrame& frame, std::string& why) {
  std::string reason;
  const auto* encoder = static_cast<const PngEncoder*>(platform::loadModule(kPngModuleName, &reason));
  if (encoder == nullptr) {
    why = "PNG files cannot be written: " + reason;
    return std::nullopt;
  }
  return encoder->encode(frame, why);
}

}  // namespace tessel::tools

// Pictures that tesselsim connects to the board's video input: PGM (binary or plain, 8 or 16
// bits) and PNG (any kind; colour becomes grey).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessel::sim {

// Reads `path` into a frame of the video input: 512 lines of 640 10-bit levels. The picture lies
// at the frame's top left; what lies beyond is cut off, what it does not cover is black.
// False with a message when the file cannot be read or is no picture of a known kind.
bool readPictureFile(const std::string& path, std::vector<uint16_t>& frame, std::string& error);

}  // namespace tessel::sim

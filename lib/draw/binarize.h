// Binarisation of a page of frame memory against a threshold (binConvrt).
#pragma once

#include <array>
#include <cstdint>

#include "lib/core/library_state.h"

namespace tessel {

inline constexpr int32_t kBinarizeLines = 500;
inline constexpr int32_t kBinarizeWidth = 640;
inline constexpr int32_t kPackedOutput = -1;  // step that selects one bit per pixel

// The threshold of each of the eight pixels of a group, from the 32-bit argument: the argument's
// byte spread over eight lanes by shifting and OR-ing, so that a threshold within 0..255 reaches
// every lane, and lane k of any other gets the OR of the argument's bytes 0..min(k, 3).
std::array<uint8_t, 8> laneThresholds(int32_t threshold);

// Ways of computing the same output; Reference is the plain rule, and a path the processor lacks
// runs as Reference.
enum class BinarizePath : uint8_t { Reference, Sse2, Avx2, Avx512 };
bool binarizePathAvailable(BinarizePath path);
BinarizePath fastestBinarizePath();

// The order a call visits the lines in. A page and its byte output together nearly fill the
// processor's second-level cache; when every call goes the same way, the lines a call needs first
// are the ones the call before evicted first, while a call that goes the other way starts among the
// lines the call before touched last. Backward is taken only where it gives the same output as
// Forward (lines that overlap neither each other nor the source), by the AVX-512 path alone and for
// byte output alone: packed output is an eighth of the size, and a descending stream of loads is
// slower than an ascending one. Otherwise lines are visited forward.
enum class LineOrder : uint8_t { Forward, Backward };

// Binarises `lines` lines of 640 pixels, lines 1024 bytes apart from `source`: a pixel above its
// lane's threshold (unsigned) gives 0xFF or bit 1, else 0x00 or bit 0.
//  - step == kPackedOutput: 80 bytes a line, lines back to back, the leftmost pixel of each group
//    of eight in bit 0;
//  - any other step: 640 bytes a line, then `step` bytes of the destination are skipped.
// The output is that of visiting the lines one after another from the first, whatever `order`.
void binarizeLines(const uint8_t* source, uint8_t* destination, int32_t step, int32_t threshold,
                   BinarizePath path, int32_t lines = kBinarizeLines, LineOrder order = LineOrder::Forward);

// binConvrt: binarises page `page` (0x80000 bytes each, counted from the memory base) into the
// caller's buffer and returns page x 0x80000. Only lines that lie wholly inside the board's
// window are read; the output of the others is left as it was (with the memory base on a later
// page, or a page beyond 0..3, fewer lines or none lie in the window). The caller provides room
// for the output. Writes nothing when no frame memory is bound. Successive calls alternate the
// order they visit the lines in (LineOrder).
int32_t binarizePage(LibraryState& s, int32_t threshold, int32_t page, uint8_t* destination, int32_t step);

}  // namespace tessel

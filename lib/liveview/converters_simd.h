// The line converters of the 24- and 32-bit displays, plain and SIMD; both give the same pixels.
#pragma once

#include <cstdint>

namespace tessel {

void convertRgb24Plain(const uint8_t* source, uint8_t* destination, int32_t width);
void convertRgb32Plain(const uint8_t* source, uint8_t* destination, int32_t width);
// SSSE3 (the caller makes sure the processor has it); the last width mod 16 pixels go the plain way.
void convertRgb24Simd(const uint8_t* source, uint8_t* destination, int32_t width);
// AVX2 where the processor has it, else SSSE3.
void convertRgb32Simd(const uint8_t* source, uint8_t* destination, int32_t width);
// The function convertRgb32Simd calls on this processor, to be called straight on every line.
using Rgb32Line = void (*)(const uint8_t* source, uint8_t* destination, int32_t width);
Rgb32Line bestRgb32Simd();
// AVX2 with non-temporal stores (the caller makes sure the processor has it, see below): whole
// 64-byte lines of the destination go to memory without being read into the cache first; a
// destination that is not 4-byte aligned is written through the cache. The stores are weakly
// ordered: finishStreamedRows() must run before another processor may read them.
void convertRgb32Stream(const uint8_t* source, uint8_t* destination, int32_t width);
bool streamingConverterAvailable();
void finishStreamedRows();
#if defined(__x86_64__)
void convertRgb32Ssse3(const uint8_t* source, uint8_t* destination, int32_t width);
void convertRgb32Avx2(const uint8_t* source, uint8_t* destination, int32_t width);
#endif

}  // namespace tessel

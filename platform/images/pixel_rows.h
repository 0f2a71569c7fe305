// Row kernels behind the pixel transfer: 24- and 32-bit bitmap rows to and
// from words, plain loops with SSSE3 and AVX2 versions chosen once from the
// processor's features. Every version gives the same bytes as the plain one.
// Internal to platform/images/.
//
// Threads: the kernels keep no state and may run on any thread; the choice of
// version is one atomic value.
#pragma once

#include <cstdint>

#include "processing/kernel_choice.h"
#include "processing/processing.h"

namespace mirelight::platform::rows {

// `count` blue, green, red byte triples to words 0x00RRGGBB.
void Row24To32(const std::uint8_t* in, Pixel* out, std::int32_t count);

// `count` words to blue, green, red byte triples (top bytes dropped).
void Row32To24(const Pixel* in, std::uint8_t* out, std::int32_t count);

// `count` 32-bit words (in memory order, any alignment) with the top byte
// cleared: a 32-bit 8-8-8 bitmap row read as words, or words written into one.
void RowLow24(const std::uint8_t* in, std::uint8_t* out, std::int32_t count);

// ---- The versions behind them.

struct Kernels {
  void (*row24to32)(const std::uint8_t*, Pixel*, std::int32_t);
  void (*row32to24)(const Pixel*, std::uint8_t*, std::int32_t);
  void (*low24)(const std::uint8_t*, std::uint8_t*, std::int32_t);
};

// The versions the kernels above run: the most capable supported one unless a
// test or benchmark chose another.
KernelChoice<Kernels>& Choice();

}  // namespace mirelight::platform::rows

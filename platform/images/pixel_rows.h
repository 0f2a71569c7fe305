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

// The version in use: the most capable supported one unless UseIsa chose another.
Isa ActiveIsa();

// Makes every kernel use its version for `isa`; false (nothing changed) when
// there is none or the processor cannot run it. For tests and benchmarks.
bool UseIsa(Isa isa);

// `count` blue, green, red byte triples to words 0x00RRGGBB.
void Row24To32(const std::uint8_t* in, Pixel* out, std::int32_t count);

// `count` words to blue, green, red byte triples (top bytes dropped).
void Row32To24(const Pixel* in, std::uint8_t* out, std::int32_t count);

// `count` 32-bit words (in memory order, any alignment) with the top byte
// cleared: a 32-bit 8-8-8 bitmap row read as words, or words written into one.
void RowLow24(const std::uint8_t* in, std::uint8_t* out, std::int32_t count);

}  // namespace mirelight::platform::rows

// Internal to processing/: the remap pass of the level stretch, one
// implementation per instruction set, all writing the same words. There is no
// 512-bit path: a byte-permute table lookup and a 512-bit form of the 256-bit
// arithmetic were both slower on mostly black pictures, where the pass is
// bound by memory.
#pragma once

#include <cstdint>

#include "processing/kernel_choice.h"
#include "processing/processing.h"

namespace mirelight::stretch {

// A channel's clip limits, 0 <= low < high <= 255.
struct Limits {
  std::int32_t low;
  std::int32_t high;
};

// What the remap needs, per channel in the order red, green, blue: the
// limits, and the output level of every input level, which is
// ((level - low) * 255) / (high - low) truncated and clamped to 0..255.
struct RemapTable {
  Limits limits[3];
  std::uint8_t level[3][256];
};

// Fills table.level from table.limits.
void FillLevels(RemapTable& table);

// Rewrites each of the `count` words of `pixels` as the remapped levels of its
// red, green and blue, with 0 in the top byte. A word that is 0 already (top
// byte included) may be left unwritten, as it would be written unchanged.
using Remap = void (*)(Pixel* pixels, std::int32_t count, const RemapTable& table);

// The remap StretchLevels runs: the most capable supported one unless a test
// or benchmark chose another.
KernelChoice<Remap>& Choice();

// One word through the table; the kernels' tails use it.
inline Pixel RemapWord(Pixel w, const RemapTable& table) {
  return static_cast<Pixel>(table.level[0][(w >> 16) & 0xFFu]) << 16 |
         static_cast<Pixel>(table.level[1][(w >> 8) & 0xFFu]) << 8 | table.level[2][w & 0xFFu];
}

void RemapPortable(Pixel* pixels, std::int32_t count, const RemapTable& table);
#if defined(__x86_64__)
void RemapAvx2(Pixel* pixels, std::int32_t count, const RemapTable& table);
#endif

}  // namespace mirelight::stretch

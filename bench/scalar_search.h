// A plain scalar transcription of the repeat-period search, kept only as the
// benchmarks' yardstick: one pair at a time, exactly as the rules read.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "processing/processing.h"

namespace mirelight::bench {

// Tries every shift from width/16 to width/4 (40..160 for a width of 640). For each shift it sums
// the per-channel differences between every pixel and the pixel s to its right, on every second
// row, and keeps the shift whose normalized score is lowest.
inline std::int32_t ScalarRepeatPeriod(const ImageDescriptor& source, std::int32_t previous) {
  const std::int32_t width = source.width, height = source.height;
  std::int32_t period = previous;
  float best = -1.0f;
  const std::int32_t lowest = width >> 4, highest = width >> 2;
  for (std::int32_t s = lowest; s <= highest; ++s) {
    std::int64_t sum = 0;
    for (std::int32_t y = 0; y <= height - 1; y += 2) {
      for (std::int32_t x = 0; x <= width - s - 1; ++x) {
        const Pixel a = source.pixels[y * width + x] & 0xFFFFFFu;
        const Pixel b = source.pixels[y * width + x + s] & 0xFFFFFFu;
        const int dr =
            static_cast<int>((a & 0xFF0000u) >> 16) - static_cast<int>((b & 0xFF0000u) >> 16);
        const int dg = static_cast<int>((a & 0xFF00u) >> 8) - static_cast<int>((b & 0xFF00u) >> 8);
        const int db = static_cast<int>(a & 0xFFu) - static_cast<int>(b & 0xFFu);
        sum += std::abs(dr) + std::abs(dg) + std::abs(db);
      }
    }
    const float score =
        static_cast<float>(static_cast<double>(sum) /
                           (static_cast<double>(height) * (static_cast<double>(width) - 2.0 * s)));
    // best < 0 lets the first nonzero score through. The strict comparison keeps the smaller shift
    // on ties. A zero score is never chosen, so if every shift scores zero, previous is returned.
    if ((best > score || best < 0.0f) && score != 0.0f) {
      best = score;
      period = s;
    }
  }
  return period;
}

}  // namespace mirelight::bench

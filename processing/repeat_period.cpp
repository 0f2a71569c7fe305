#include <cstdlib>

#include "processing/processing.h"

namespace mirelight {

namespace {

// Sum of |dR| + |dG| + |dB| over the pairs (x, x + shift) of rows 0, 2, 4, ...
// A 64-bit sum: on large images the sums of the lowest shifts pass 2^31.
std::int64_t ShiftDifferenceSum(const Pixel* pixels, std::int32_t width, std::int32_t height,
                                std::int32_t shift) {
  std::int64_t sum = 0;
  for (std::int32_t y = 0; y < height; y += 2) {
    const Pixel* row = pixels + static_cast<std::int64_t>(y) * width;
    for (std::int32_t x = 0; x + shift < width; ++x) {
      const Pixel a = row[x] & 0xFFFFFFu;
      const Pixel b = row[x + shift] & 0xFFFFFFu;
      const int dr =
          static_cast<int>((a & 0xFF0000u) >> 16) - static_cast<int>((b & 0xFF0000u) >> 16);
      const int dg = static_cast<int>((a & 0xFF00u) >> 8) - static_cast<int>((b & 0xFF00u) >> 8);
      const int db = static_cast<int>(a & 0xFFu) - static_cast<int>(b & 0xFFu);
      sum += std::abs(dr) + std::abs(dg) + std::abs(db);
    }
  }
  return sum;
}

}  // namespace

void FindRepeatPeriod(const ImageDescriptor& source, SharedValues& shared,
                      const SearchTrace* trace) {
  const std::int32_t width = source.width;
  const std::int32_t height = source.height;
  if (width < 1 || height < 1 || source.pixels == nullptr) {
    shared.ProgressPercent.store(100, std::memory_order_relaxed);
    return;
  }

  float best = -1.0f;
  const std::int32_t lowest = width >> 4;
  const std::int32_t highest = width >> 2;
  for (std::int32_t shift = lowest; shift <= highest; ++shift) {
    // Below 4 pixels the range is the single shift 0 and the formula would
    // divide by zero; publishing 100 keeps the progress window's end test.
    const std::int32_t percent =
        highest > lowest ? ((shift - lowest) * 100) / (highest - lowest) : 100;
    shared.ProgressPercent.store(percent, std::memory_order_relaxed);

    const std::int64_t sum = ShiftDifferenceSum(source.pixels, width, height, shift);
    const double divisor = static_cast<double>(height) *
                           (static_cast<double>(width) - 2.0 * static_cast<double>(shift));
    const float score = static_cast<float>(static_cast<double>(sum) / divisor);
    if (trace != nullptr && trace->on_shift != nullptr) {
      trace->on_shift(trace->context, shift, percent, sum, score);
    }
    if ((best > score || best < 0.0f) && score != 0.0f) {
      best = score;
      shared.DetectedPeriod = shift;
    }
  }
}

}  // namespace mirelight

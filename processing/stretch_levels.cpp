#include <cmath>

#include "processing/processing.h"

namespace mirelight {

std::int32_t ClipCount(float percent, std::int32_t count) {
  // nearbyint rounds in the default mode, half to even.
  return static_cast<std::int32_t>(
      std::nearbyint((static_cast<double>(percent) / 100.0) * static_cast<double>(count)));
}

namespace {

struct Limits {
  std::int32_t low;
  std::int32_t high;
};

// The smallest level whose cumulative count from below exceeds low_clip, and
// the largest whose cumulative count from above exceeds high_clip.
Limits FindLimits(const std::int32_t (&histogram)[256], std::int32_t low_clip,
                  std::int32_t high_clip) {
  std::int32_t i = 0;
  std::int64_t sum = 0;
  do {
    sum += histogram[i];
    ++i;
  } while (!(sum > low_clip || i > 255));
  const std::int32_t low = i - 1;

  i = 255;
  sum = 0;
  do {
    sum += histogram[i];
    --i;
  } while (!(sum > high_clip || i < 0));
  return {low, i + 1};
}

Pixel Remap(Pixel level, const Limits& limits) {
  std::int32_t v =
      ((static_cast<std::int32_t>(level) - limits.low) * 255) / (limits.high - limits.low);
  if (v > 255) {
    v = 255;
  } else if (v < 0) {
    v = 0;
  }
  return static_cast<Pixel>(v);
}

}  // namespace

bool StretchLevels(Pixel* pixels, std::int32_t count) {
  if (pixels == nullptr || count < 1) return false;

  std::int32_t histograms[3][256] = {};
  for (std::int32_t i = 0; i < count; ++i) {
    const Pixel w = pixels[i];
    ++histograms[0][(w & 0xFF0000u) >> 16];
    ++histograms[1][(w & 0xFF00u) >> 8];
    ++histograms[2][w & 0xFFu];
  }

  const std::int32_t low_clip = ClipCount(LowClipPercent, count);
  const std::int32_t high_clip = ClipCount(HighClipPercent, count);
  Limits limits[3];
  for (int c = 0; c < 3; ++c) {
    limits[c] = FindLimits(histograms[c], low_clip, high_clip);
    if (limits[c].high == limits[c].low) return false;
  }

  for (std::int32_t i = 0; i < count; ++i) {
    const Pixel w = pixels[i];
    const Pixel r = Remap((w & 0xFF0000u) >> 16, limits[0]);
    const Pixel g = Remap((w & 0xFF00u) >> 8, limits[1]);
    const Pixel b = Remap(w & 0xFFu, limits[2]);
    pixels[i] = (r << 16) | (g << 8) | b;
  }
  return true;
}

}  // namespace mirelight

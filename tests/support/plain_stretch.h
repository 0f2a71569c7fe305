// The level stretch written as its rules read, one pixel at a time, for tests
// that compare the real one with it.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace mirelight::testing {

// Stretches `pixels` in place and returns true, or returns false leaving the
// words alone when a channel's limits are equal.
inline bool PlainStretch(std::vector<std::uint32_t>& pixels) {
  const std::int32_t n = static_cast<std::int32_t>(pixels.size());
  std::int32_t hist[3][256] = {};
  for (std::uint32_t w : pixels) {
    ++hist[0][(w >> 16) & 0xFF];
    ++hist[1][(w >> 8) & 0xFF];
    ++hist[2][w & 0xFF];
  }
  const std::int32_t clip = static_cast<std::int32_t>(std::nearbyint(0.5 / 100.0 * n));
  int low[3], high[3];
  for (int c = 0; c < 3; ++c) {
    int i = 0, sum = 0;
    do sum += hist[c][i++];
    while (!(sum > clip || i > 255));
    low[c] = i - 1;
    i = 255, sum = 0;
    do sum += hist[c][i--];
    while (!(sum > clip || i < 0));
    high[c] = i + 1;
    if (low[c] == high[c]) return false;
  }
  for (std::uint32_t& w : pixels) {
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
      const int shift = 16 - 8 * c;
      int v = ((static_cast<int>((w >> shift) & 0xFF) - low[c]) * 255) / (high[c] - low[c]);
      v = v > 255 ? 255 : (v < 0 ? 0 : v);
      out |= static_cast<std::uint32_t>(v) << shift;
    }
    w = out;
  }
  return true;
}

}  // namespace mirelight::testing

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

// The remapped level of every input level, in place in the output word:
// ((level - low) * 255) / (high - low), clamped to 0..255, moved up by `shift`.
void FillRemapTable(const Limits& limits, int shift, Pixel (&table)[256]) {
  for (std::int32_t level = 0; level < 256; ++level) {
    std::int32_t v = ((level - limits.low) * 255) / (limits.high - limits.low);
    if (v > 255) {
      v = 255;
    } else if (v < 0) {
      v = 0;
    }
    table[level] = static_cast<Pixel>(v) << shift;
  }
}

}  // namespace

bool StretchLevels(Pixel* pixels, std::int32_t count) {
  if (pixels == nullptr || count < 1) return false;

  // Four sets of counters, taken in turn, so that runs of equal levels (a
  // difference image is mostly black) do not wait on one counter.
  std::int32_t counters[4][3][256] = {};
  std::int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    for (int set = 0; set < 4; ++set) {
      const Pixel w = pixels[i + set];
      ++counters[set][0][(w & 0xFF0000u) >> 16];
      ++counters[set][1][(w & 0xFF00u) >> 8];
      ++counters[set][2][w & 0xFFu];
    }
  }
  for (; i < count; ++i) {
    const Pixel w = pixels[i];
    ++counters[0][0][(w & 0xFF0000u) >> 16];
    ++counters[0][1][(w & 0xFF00u) >> 8];
    ++counters[0][2][w & 0xFFu];
  }
  std::int32_t histograms[3][256];
  for (int c = 0; c < 3; ++c) {
    for (int level = 0; level < 256; ++level) {
      histograms[c][level] = counters[0][c][level] + counters[1][c][level] +
                             counters[2][c][level] + counters[3][c][level];
    }
  }

  const std::int32_t low_clip = ClipCount(LowClipPercent, count);
  const std::int32_t high_clip = ClipCount(HighClipPercent, count);
  Limits limits[3];
  for (int c = 0; c < 3; ++c) {
    limits[c] = FindLimits(histograms[c], low_clip, high_clip);
    if (limits[c].high == limits[c].low) return false;
  }

  Pixel red[256], green[256], blue[256];
  FillRemapTable(limits[0], 16, red);
  FillRemapTable(limits[1], 8, green);
  FillRemapTable(limits[2], 0, blue);
  for (std::int32_t j = 0; j < count; ++j) {
    const Pixel w = pixels[j];
    pixels[j] = red[(w >> 16) & 0xFFu] | green[(w >> 8) & 0xFFu] | blue[w & 0xFFu];
  }
  return true;
}

}  // namespace mirelight

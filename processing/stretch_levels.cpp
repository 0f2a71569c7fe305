#include <cmath>

#include "processing/processing.h"
#include "processing/stretch_kernels.h"

namespace mirelight {

std::int32_t ClipCount(float percent, std::int32_t count) {
  // nearbyint rounds in the default mode, half to even.
  return static_cast<std::int32_t>(
      std::nearbyint((static_cast<double>(percent) / 100.0) * static_cast<double>(count)));
}

namespace stretch {

void FillLevels(RemapTable& table) {
  for (int c = 0; c < 3; ++c) {
    const Limits& limits = table.limits[c];
    for (std::int32_t level = 0; level < 256; ++level) {
      std::int32_t v = ((level - limits.low) * 255) / (limits.high - limits.low);
      if (v > 255) {
        v = 255;
      } else if (v < 0) {
        v = 0;
      }
      table.level[c][level] = static_cast<std::uint8_t>(v);
    }
  }
}

void RemapPortable(Pixel* pixels, std::int32_t count, const RemapTable& table) {
  for (std::int32_t i = 0; i < count; ++i) pixels[i] = RemapWord(pixels[i], table);
}

}  // namespace stretch

namespace {

using stretch::Limits;

inline void CountWord(std::int32_t (&counters)[3][256], Pixel w, std::int32_t times) {
  counters[0][(w >> 16) & 0xFFu] += times;
  counters[1][(w >> 8) & 0xFFu] += times;
  counters[2][w & 0xFFu] += times;
}

// The three channel histograms of `count` words. No counter can overflow, as
// count < 2^31. A difference image is mostly black, so a block of 16 words
// with equal levels is counted at once; the words of other blocks go to four
// sets of counters in turn, so that runs of one level do not wait on one
// counter.
void CountLevels(const Pixel* pixels, std::int32_t count, std::int32_t (&histograms)[3][256]) {
  constexpr std::int32_t kBlock = 16;
  constexpr int kSets = 4;
  std::int32_t counters[kSets][3][256] = {};
  std::int32_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    const Pixel* block = pixels + i;
    Pixel differ = 0;
    for (int k = 0; k < kBlock; ++k) differ |= block[k] ^ block[0];
    if ((differ & 0xFFFFFFu) == 0) {
      CountWord(counters[0], block[0], kBlock);
      continue;
    }
    for (int k = 0; k < kBlock; k += kSets) {
      for (int set = 0; set < kSets; ++set) CountWord(counters[set], block[k + set], 1);
    }
  }
  for (; i < count; ++i) CountWord(counters[0], pixels[i], 1);
  for (int c = 0; c < 3; ++c) {
    for (int level = 0; level < 256; ++level) {
      std::int32_t sum = 0;
      for (int set = 0; set < kSets; ++set) sum += counters[set][c][level];
      histograms[c][level] = sum;
    }
  }
}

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

}  // namespace

bool StretchLevels(Pixel* pixels, std::int32_t count) {
  if (pixels == nullptr || count < 1) return false;

  std::int32_t histograms[3][256];
  CountLevels(pixels, count, histograms);

  const std::int32_t low_clip = ClipCount(LowClipPercent, count);
  const std::int32_t high_clip = ClipCount(HighClipPercent, count);
  stretch::RemapTable table;
  for (int c = 0; c < 3; ++c) {
    table.limits[c] = FindLimits(histograms[c], low_clip, high_clip);
    if (table.limits[c].high == table.limits[c].low) return false;
  }
  stretch::FillLevels(table);
  stretch::Choice().Active()(pixels, count, table);
  return true;
}

}  // namespace mirelight

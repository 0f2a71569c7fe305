// The period search without early termination, kept as the benchmarks'
// yardstick for FindRepeatPeriod: every shift summed over every scanned row
// with the same kernel, in the same sweeps and blocks of rows.
#pragma once

#include <algorithm>
#include <cstdint>

#include "processing/processing.h"
#include "processing/sad_kernels.h"

namespace mirelight::bench {

inline std::int32_t FullRepeatPeriod(const ImageDescriptor& source, std::int32_t previous) {
  constexpr std::int32_t kShiftsPerSweep = 16 * sad::kWidestBatch;
  constexpr std::int64_t kBlockWords = 64 * 1024;
  const std::int32_t width = source.width, height = source.height;
  const sad::ScratchMemory scratch;
  const sad::ShiftSums kernel = sad::Choice().Active();
  // Only every other row is scanned, because the stride is two rows: a height of 5 scans rows 0, 2
  // and 4.
  const std::int32_t scanned_rows = (height + 1) / 2;
  const std::int64_t stride = 2 * std::int64_t{width};
  // A block holds about kBlockWords pixels: a width of 1000 gives 65 rows, and there is at least
  // one row however wide the image is.
  const std::int32_t rows_per_block =
      static_cast<std::int32_t>(std::max<std::int64_t>(1, kBlockWords / width));
  const std::int32_t blocks = (scanned_rows + rows_per_block - 1) / rows_per_block;
  std::int32_t period = previous;
  float best = -1.0f;
  // Shifts run from a sixteenth to a quarter of the width: an image 800 wide tries shifts 50
  // through 200.
  const std::int32_t lowest = width >> 4, highest = width >> 2;
  std::int64_t sums[kShiftsPerSweep];
  for (std::int32_t first = lowest; first <= highest; first += kShiftsPerSweep) {
    const sad::ShiftRun run{first, std::min(kShiftsPerSweep, highest - first + 1), sums};
    std::fill_n(sums, run.count, 0);
    // Alternate sweeps walk the blocks in reverse order.
    const bool upwards = ((first - lowest) / kShiftsPerSweep) % 2 == 1;
    for (std::int32_t i = 0; i < blocks; ++i) {
      const std::int32_t row = (upwards ? blocks - 1 - i : i) * rows_per_block;
      kernel(source.pixels + row * stride, width, stride,
             std::min(rows_per_block, scanned_rows - row), &run, 1, scratch.Bytes());
    }
    for (std::int32_t k = 0; k < run.count; ++k) {
      // With width 800 and shift 100, the divisor is 600 times the height.
      const double divisor = static_cast<double>(height) * (double(width) - 2.0 * (first + k));
      const float score = static_cast<float>(static_cast<double>(sums[k]) / divisor);
      // A lower score wins, and on a tie the first shift is kept; a zero score never wins, and if
      // no shift wins, the previous period is returned.
      if ((best > score || best < 0.0f) && score != 0.0f) {
        best = score;
        period = first + k;
      }
    }
  }
  return period;
}

}  // namespace mirelight::bench

#include <algorithm>

#include "processing/processing.h"
#include "processing/sad_kernels.h"

namespace mirelight {

namespace {

// Shifts summed in one sweep over the image; their progress values are
// published, in order, as the sweep passes over the image, so that the value
// read at any moment says how far the search has come. A multiple of every kernel's
// batch, and wide enough that the image streams in from memory rarely: each
// sweep reads every scanned row once more.
constexpr std::int32_t kShiftsPerSweep = 16 * sad::kWidestBatch;

// Scanned rows handed to the kernel at a time: about 256 KiB, so that the
// rows stay in cache while every batch of the sweep passes over them.
constexpr std::int64_t kBlockWords = 64 * 1024;

}  // namespace

void FindRepeatPeriod(const ImageDescriptor& source, SearchValues& shared,
                      const SearchTrace* trace) {
  const std::int32_t width = source.width;
  const std::int32_t height = source.height;
  if (width < 1 || height < 1 || source.pixels == nullptr) {
    shared.ProgressPercent.store(100, std::memory_order_relaxed);
    return;
  }

  // The kernels' scratch memory; should it be refused, the portable kernel,
  // which needs none, does the work.
  const sad::ScratchMemory scratch_memory;
  std::uint8_t* const scratch = scratch_memory.Bytes();
  const sad::ShiftSums kernel =
      scratch != nullptr ? sad::Choice().Active() : *sad::Choice().Version(Isa::kPortable);
  const std::int32_t scanned_rows = (height + 1) / 2;  // rows 0, 2, 4, ...
  const std::int64_t stride = 2 * std::int64_t{width};
  const std::int32_t rows_per_block =
      static_cast<std::int32_t>(std::max<std::int64_t>(1, kBlockWords / width));

  float best = -1.0f;
  const std::int32_t lowest = width >> 4;
  const std::int32_t highest = width >> 2;
  std::int32_t percents[kShiftsPerSweep];
  std::int64_t sums[kShiftsPerSweep];
  for (std::int32_t first = lowest; first <= highest; first += kShiftsPerSweep) {
    const std::int32_t count = std::min(kShiftsPerSweep, highest - first + 1);
    for (std::int32_t k = 0; k < count; ++k) {
      const std::int32_t shift = first + k;
      // Below 4 pixels the range is the single shift 0 and the formula would
      // divide by zero; publishing 100 keeps the progress window's end test.
      percents[k] = highest > lowest ? ((shift - lowest) * 100) / (highest - lowest) : 100;
      sums[k] = 0;
    }

    // Every other sweep walks the blocks bottom up, so that it starts on the
    // rows the previous sweep left in cache. The sums are exact in any order.
    const std::int32_t blocks = (scanned_rows + rows_per_block - 1) / rows_per_block;
    const bool upwards = ((first - lowest) / kShiftsPerSweep) % 2 == 1;
    std::int32_t published = 0;
    for (std::int32_t i = 0; i < blocks; ++i) {
      // Before block i, the shifts of the first (i + 1) / blocks of the
      // sweep have begun; the last shift's value (100 in the last sweep) is
      // published before the last block is summed.
      const std::int32_t begun =
          static_cast<std::int32_t>(((std::int64_t{i} + 1) * count + blocks - 1) / blocks);
      for (; published < begun; ++published) {
        shared.ProgressPercent.store(percents[published], std::memory_order_relaxed);
      }
      const std::int32_t row = (upwards ? blocks - 1 - i : i) * rows_per_block;
      const std::int32_t rows = std::min(rows_per_block, scanned_rows - row);
      kernel(source.pixels + row * stride, width, stride, rows, first, count, sums, scratch);
    }

    for (std::int32_t k = 0; k < count; ++k) {
      const std::int32_t shift = first + k;
      const double divisor = static_cast<double>(height) *
                             (static_cast<double>(width) - 2.0 * static_cast<double>(shift));
      const float score = static_cast<float>(static_cast<double>(sums[k]) / divisor);
      if (trace != nullptr && trace->on_shift != nullptr) {
        trace->on_shift(trace->context, shift, percents[k], sums[k], score);
      }
      if ((best > score || best < 0.0f) && score != 0.0f) {
        best = score;
        shared.DetectedPeriod = shift;
      }
    }
  }
}

}  // namespace mirelight

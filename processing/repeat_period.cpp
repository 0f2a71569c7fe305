#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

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

// The sample that seeds the bound: a few blocks spread over the picture, each
// cut to one 512th of the scanned rows (at least one row), so that the sample
// costs about half a percent of the search.
constexpr std::int32_t kSampleBlocks = 4;
constexpr std::int32_t kSampleShare = 512;

// Shifts either side of the sample's best that are summed in full before the
// scan; the scan reuses their sums, so they cost nothing more.
constexpr std::int32_t kWindow = 4;

// The search publishes its values through these two alone.
void PublishProgress(SearchValues& shared, std::int32_t percent) {
  shared.ProgressPercent.store(percent, std::memory_order_relaxed);
}

void PublishPeriod(SearchValues& shared, std::int32_t shift) {
  shared.DetectedPeriod = shift;
}

// Scanned rows row .. row + count - 1 (numbered among the scanned rows), each
// counted `weight` times; a block of weight above 1 holds one row.
struct RowBlock {
  std::int32_t row;
  std::int32_t count;
  std::int64_t weight;
};

// Whether every word of the row has the 24 bits of its first word. Compares
// a chunk at a time and stops at the first chunk that differs.
bool FlatRow(const Pixel* row, std::int32_t width) {
  constexpr std::int32_t kChunk = 64;
  for (std::int32_t x = 0; x < width; x += kChunk) {
    const std::int32_t end = std::min(width, x + kChunk);
    Pixel differ = 0;
    for (std::int32_t i = x; i < end; ++i) differ |= row[i] ^ row[0];
    if ((differ & 0xFFFFFFu) != 0) return false;
  }
  return true;
}

// The scanned rows that add to the sums, in blocks of at most rows_per_block
// rows. A flat row adds 0 at every shift and is left out; a row equal to the
// one scanned before it adds that row's sums again and raises its weight.
// Rows whose words differ only in top bytes are summed apart, which is exact
// too. Should the memory for the list be refused, every scanned row is
// summed in blocks of rows_per_block.
class RowBlocks {
 public:
  RowBlocks(const Pixel* pixels, std::int32_t width, std::int32_t scanned_rows,
            std::int32_t rows_per_block)
      : blocks_(new (std::nothrow) RowBlock[scanned_rows]),
        scanned_rows_(scanned_rows),
        rows_per_block_(rows_per_block) {
    if (blocks_ == nullptr) {
      count_ = (scanned_rows + rows_per_block - 1) / rows_per_block;
      return;
    }
    const std::int64_t stride = 2 * std::int64_t{width};
    const std::size_t row_bytes = sizeof(Pixel) * static_cast<std::size_t>(width);
    bool previous_flat = false;
    for (std::int32_t r = 0; r < scanned_rows; ++r) {
      const Pixel* row = pixels + r * stride;
      if (r > 0 && std::memcmp(row, row - stride, row_bytes) == 0) {
        if (!previous_flat) Repeat(r);
      } else {
        previous_flat = FlatRow(row, width);
        if (!previous_flat) Add(r);
      }
    }
  }

  std::int32_t Count() const { return count_; }

  RowBlock operator[](std::int32_t i) const {
    if (blocks_ != nullptr) return blocks_[i];
    const std::int32_t row = i * rows_per_block_;
    return {row, std::min(rows_per_block_, scanned_rows_ - row), 1};
  }

 private:
  void Add(std::int32_t row) {
    RowBlock* last = count_ > 0 ? &blocks_[count_ - 1] : nullptr;
    if (last != nullptr && last->weight == 1 && last->row + last->count == row &&
        last->count < rows_per_block_) {
      ++last->count;
    } else {
      blocks_[count_++] = {row, 1, 1};
    }
  }

  // Row `row` equals row - 1, the last row of the last block.
  void Repeat(std::int32_t row) {
    RowBlock& last = blocks_[count_ - 1];
    if (last.count == 1) {
      ++last.weight;
    } else {
      --last.count;
      blocks_[count_++] = {row - 1, 1, 2};
    }
  }

  std::unique_ptr<RowBlock[]> blocks_;
  std::int32_t scanned_rows_, rows_per_block_;
  std::int32_t count_ = 0;
};

// A shift with its score; shift -1 while there is none.
struct Scored {
  float score = -1.0f;
  std::int32_t shift = -1;
};

// Whether a shift that scores `score` or more can no longer be the chosen
// one, as `bound` (a shift with a non-zero score) would be preferred: a later
// shift needs a smaller score, an earlier one at most the same.
bool Beaten(const Scored& bound, std::int32_t shift, float score) {
  if (bound.shift < 0) return false;
  return shift > bound.shift ? score >= bound.score : score > bound.score;
}

// One search's picture, kernel and scratch memory.
class Search {
 public:
  explicit Search(const ImageDescriptor& source)
      : pixels_(source.pixels),
        width_(source.width),
        height_(source.height),
        kernel_(scratch_memory_.Bytes() != nullptr ? sad::Choice().Active()
                                                   : *sad::Choice().Version(Isa::kPortable)),
        blocks_(pixels_, width_, (height_ + 1) / 2,
                static_cast<std::int32_t>(std::max<std::int64_t>(1, kBlockWords / width_))) {}

  const RowBlocks& Blocks() const { return blocks_; }

  // The score of a difference sum: sum / (H * (W - 2s)) in double
  // precision, rounded to a float. Monotone in the sum, so that the score of
  // part of the rows never exceeds the score of all of them.
  float Score(std::int64_t sum, std::int32_t shift) const {
    const double divisor = static_cast<double>(height_) *
                           (static_cast<double>(width_) - 2.0 * static_cast<double>(shift));
    return static_cast<float>(static_cast<double>(sum) / divisor);
  }

  // Adds the sums of the first `rows` rows of `block` (each counted
  // block.weight times) for the shifts of `runs`, which hold at most
  // kShiftsPerSweep shifts.
  void Add(const RowBlock& block, std::int32_t rows, const sad::ShiftRun* runs,
           std::int32_t run_count) {
    const Pixel* first = pixels_ + block.row * 2 * std::int64_t{width_};
    std::uint8_t* scratch = scratch_memory_.Bytes();
    if (block.weight == 1) {
      kernel_(first, width_, 2 * std::int64_t{width_}, rows, runs, run_count, scratch);
      return;
    }
    std::int64_t once[kShiftsPerSweep] = {};
    sad::ShiftRun own[kShiftsPerSweep];
    std::int32_t used = 0;
    for (std::int32_t i = 0; i < run_count; ++i) {
      own[i] = {runs[i].first, runs[i].count, once + used};
      used += runs[i].count;
    }
    kernel_(first, width_, 2 * std::int64_t{width_}, 1, own, run_count, scratch);
    for (std::int32_t i = 0; i < run_count; ++i) {
      for (std::int32_t k = 0; k < runs[i].count; ++k)
        runs[i].sums[k] += block.weight * own[i].sums[k];
    }
  }

 private:
  const Pixel* pixels_;
  std::int32_t width_, height_;
  // Should the kernels' scratch memory be refused, the portable kernel,
  // which needs none, does the work.
  const sad::ScratchMemory scratch_memory_;
  sad::ShiftSums kernel_;
  RowBlocks blocks_;
};

// The shift of the smallest non-zero score over a sample of the rows (the
// first on ties), or -1 when every sample score is 0.
std::int32_t SampleBest(Search& search, std::int32_t lowest, std::int32_t highest,
                        std::int32_t scanned_rows) {
  const RowBlocks& blocks = search.Blocks();
  const std::int32_t picked = std::min(kSampleBlocks, blocks.Count());
  const std::int32_t rows = std::max(1, scanned_rows / kSampleShare);
  Scored best;
  std::int64_t sums[kShiftsPerSweep];
  for (std::int32_t first = lowest; first <= highest; first += kShiftsPerSweep) {
    const sad::ShiftRun run{first, std::min(kShiftsPerSweep, highest - first + 1), sums};
    std::fill_n(sums, run.count, 0);
    for (std::int32_t j = 0; j < picked; ++j) {
      const RowBlock block = blocks[(2 * j + 1) * blocks.Count() / (2 * picked)];
      search.Add(block, std::min(rows, block.count), &run, 1);
    }
    for (std::int32_t k = 0; k < run.count; ++k) {
      const float score = search.Score(sums[k], first + k);
      if (score != 0.0f && (best.shift < 0 || score < best.score)) best = {score, first + k};
    }
  }
  return best.shift;
}

// Full sums of the shifts first .. first + count - 1, kept for the scan.
struct Window {
  std::int32_t first = 0, count = 0;
  std::int64_t sums[2 * kWindow + 1] = {};
  bool Holds(std::int32_t shift) const { return shift >= first && shift < first + count; }
};

// Sums the shifts around the sample's best over every row: the best of
// them, ties going to the smaller shift, is the scan's first bound.
Window SumWindow(Search& search, std::int32_t centre, std::int32_t lowest, std::int32_t highest) {
  Window window;
  if (centre < 0) return window;
  window.first = std::max(lowest, centre - kWindow);
  window.count = std::min(highest, centre + kWindow) - window.first + 1;
  const sad::ShiftRun run{window.first, window.count, window.sums};
  const RowBlocks& blocks = search.Blocks();
  for (std::int32_t i = 0; i < blocks.Count(); ++i) search.Add(blocks[i], blocks[i].count, &run, 1);
  return window;
}

Scored WindowBound(const Search& search, const Window& window) {
  Scored bound;
  for (std::int32_t k = 0; k < window.count; ++k) {
    const float score = search.Score(window.sums[k], window.first + k);
    if (score != 0.0f && (bound.shift < 0 || score < bound.score)) {
      bound = {score, window.first + k};
    }
  }
  return bound;
}

}  // namespace

void FindRepeatPeriod(const ImageDescriptor& source, SearchValues& shared,
                      const SearchTrace* trace) {
  const std::int32_t width = source.width;
  const std::int32_t height = source.height;
  if (width < 1 || height < 1 || source.pixels == nullptr) {
    PublishProgress(shared, 100);
    return;
  }

  Search search(source);
  const RowBlocks& blocks = search.Blocks();
  const std::int32_t scanned_rows = (height + 1) / 2;  // rows 0, 2, 4, ...
  const std::int32_t lowest = width >> 4;
  const std::int32_t highest = width >> 2;
  const Window window =
      SumWindow(search, SampleBest(search, lowest, highest, scanned_rows), lowest, highest);
  // The best shift known so far, from the window or accepted by the scan: a
  // shift it beats is dropped as soon as its partial score shows it.
  Scored bound = WindowBound(search, window);
  Scored best;

  enum class State : std::uint8_t { kSumming, kKnown, kDropped };
  std::int32_t percents[kShiftsPerSweep];
  std::int64_t sums[kShiftsPerSweep];
  State states[kShiftsPerSweep];
  sad::ShiftRun runs[kShiftsPerSweep];
  for (std::int32_t first = lowest; first <= highest; first += kShiftsPerSweep) {
    const std::int32_t count = std::min(kShiftsPerSweep, highest - first + 1);
    for (std::int32_t k = 0; k < count; ++k) {
      const std::int32_t shift = first + k;
      // Below 4 pixels the range is the single shift 0 and the formula would
      // divide by zero; publishing 100 keeps the progress window's end test.
      percents[k] = highest > lowest ? ((shift - lowest) * 100) / (highest - lowest) : 100;
      const bool known = window.Holds(shift);
      sums[k] = known ? window.sums[shift - window.first] : 0;
      states[k] = known ? State::kKnown : State::kSumming;
    }

    // Every other sweep walks the blocks bottom up, so that it starts on the
    // rows the previous sweep left in cache. The sums are exact in any order.
    const std::int32_t block_count = blocks.Count();
    const bool upwards = ((first - lowest) / kShiftsPerSweep) % 2 == 1;
    std::int32_t published = 0;
    for (std::int32_t i = 0; i < block_count; ++i) {
      // Before block i, the shifts of the first (i + 1) / blocks of the
      // sweep have begun.
      const std::int32_t begun = static_cast<std::int32_t>(
          ((std::int64_t{i} + 1) * count + block_count - 1) / block_count);
      for (; published < begun; ++published) PublishProgress(shared, percents[published]);

      std::int32_t run_count = 0;
      for (std::int32_t k = 0; k < count; ++k) {
        if (states[k] != State::kSumming) continue;
        if (Beaten(bound, first + k, search.Score(sums[k], first + k))) {
          states[k] = State::kDropped;
        } else if (run_count > 0 &&
                   runs[run_count - 1].first + runs[run_count - 1].count == first + k) {
          ++runs[run_count - 1].count;
        } else {
          runs[run_count++] = {first + k, 1, sums + k};
        }
      }
      if (run_count == 0) break;
      const RowBlock block = blocks[upwards ? block_count - 1 - i : i];
      search.Add(block, block.count, runs, run_count);
    }
    for (; published < count; ++published) PublishProgress(shared, percents[published]);

    for (std::int32_t k = 0; k < count; ++k) {
      const std::int32_t shift = first + k;
      const float score = search.Score(sums[k], shift);
      // A shift summed in full that the bound beats is dropped too, so that
      // every shift accepted here is one the full search accepts as well.
      if (states[k] != State::kDropped && Beaten(bound, shift, score)) states[k] = State::kDropped;
      const bool summed = states[k] != State::kDropped;
      if (trace != nullptr && trace->on_shift != nullptr) {
        trace->on_shift(trace->context, shift, percents[k], sums[k], score, summed);
      }
      if (summed && (best.score > score || best.score < 0.0f) && score != 0.0f) {
        best = bound = {score, shift};
        PublishPeriod(shared, shift);
      }
    }
  }
}

}  // namespace mirelight

// Internal to processing/: the inner sums of the repeat-period search, one
// implementation per instruction set, all giving the same sums.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "processing/kernel_choice.h"
#include "processing/processing.h"

namespace mirelight::sad {

// Consecutive shifts first .. first + count - 1 whose sums a kernel adds to
// sums[0] .. sums[count - 1].
struct ShiftRun {
  std::int32_t first;
  std::int32_t count;
  std::int64_t* sums;
};

// Adds to run.sums[k], for every run of the `run_count` at `runs`, k = 0 ..
// run.count - 1 and shift s = run.first + k, the sum of |dR| + |dG| + |dB|
// between row[x] and row[x + s] for x = 0 .. width - s - 1, top bytes
// ignored, over `row_count` rows that start at `rows` and lie `stride` words
// apart. Requires width >= 1 and, for every run, count >= 1, 0 <= first and
// first + count <= width. Reads nothing outside those rows. `scratch` is
// kScratchBytes of 64-byte aligned memory of the caller's that a kernel may
// overwrite; a kernel that prepares the rows for its instructions does so
// once for all the runs.
using ShiftSums = void (*)(const Pixel* rows, std::int32_t width, std::int64_t stride,
                           std::int32_t row_count, const ShiftRun* runs, std::int32_t run_count,
                           std::uint8_t* scratch);

// Size of every kernel's scratch memory.
inline constexpr std::int64_t kScratchBytes = 256 * 1024;

// A kernel's scratch memory: kScratchBytes, 64-byte aligned and zeroed, so
// that no vector ever holds bytes of unwritten memory. Bytes() is null when
// the memory was refused.
class ScratchMemory {
 public:
  ScratchMemory() : lines_(new (std::nothrow) Line[kScratchBytes / sizeof(Line)]()) {}
  std::uint8_t* Bytes() const { return reinterpret_cast<std::uint8_t*>(lines_.get()); }

 private:
  struct alignas(64) Line {
    std::uint8_t bytes[64];
  };
  std::unique_ptr<Line[]> lines_;
};

// The kernel FindRepeatPeriod runs: the most capable supported one unless a
// test or benchmark chose another.
KernelChoice<ShiftSums>& Choice();

// The most shifts any kernel sums side by side (the others' batches divide
// it); the search hands out shifts in groups that are a multiple of it.
inline constexpr std::int32_t kWidestBatch = 24;

// |dR| + |dG| + |dB| of one pair, top bytes ignored.
inline std::int32_t PairSad(Pixel a, Pixel b) {
  const int dr = static_cast<int>((a >> 16) & 0xFFu) - static_cast<int>((b >> 16) & 0xFFu);
  const int dg = static_cast<int>((a >> 8) & 0xFFu) - static_cast<int>((b >> 8) & 0xFFu);
  const int db = static_cast<int>(a & 0xFFu) - static_cast<int>(b & 0xFFu);
  return std::abs(dr) + std::abs(dg) + std::abs(db);
}

void ShiftSumsPortable(const Pixel* rows, std::int32_t width, std::int64_t stride,
                       std::int32_t row_count, const ShiftRun* runs, std::int32_t run_count,
                       std::uint8_t* scratch);
#if defined(__x86_64__)
void ShiftSumsSse2(const Pixel* rows, std::int32_t width, std::int64_t stride,
                   std::int32_t row_count, const ShiftRun* runs, std::int32_t run_count,
                   std::uint8_t* scratch);
void ShiftSumsAvx2(const Pixel* rows, std::int32_t width, std::int64_t stride,
                   std::int32_t row_count, const ShiftRun* runs, std::int32_t run_count,
                   std::uint8_t* scratch);
void ShiftSumsAvx512(const Pixel* rows, std::int32_t width, std::int64_t stride,
                     std::int32_t row_count, const ShiftRun* runs, std::int32_t run_count,
                     std::uint8_t* scratch);
#endif

}  // namespace mirelight::sad

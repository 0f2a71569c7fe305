// Internal to processing/: the inner sums of the repeat-period search, one
// implementation per instruction set, all giving the same sums. The search
// picks the best one the processor runs once, on first use.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "processing/processing.h"

namespace mirelight::sad {

// Adds to sums[k], for k = 0 .. count - 1 and shift s = first_shift + k, the
// sum of |dR| + |dG| + |dB| between row[x] and row[x + s] for x = 0 .. width -
// s - 1, top bytes ignored, over `row_count` rows that start at `rows` and lie
// `stride` words apart. Requires width >= 1, count >= 1, 0 <= first_shift and
// first_shift + count <= width. Reads nothing outside those rows. `scratch`
// is kScratchBytes of 64-byte aligned memory of the caller's that a kernel
// may overwrite.
using ShiftSums = void (*)(const Pixel* rows, std::int32_t width, std::int64_t stride,
                           std::int32_t row_count, std::int32_t first_shift, std::int32_t count,
                           std::int64_t* sums, std::uint8_t* scratch);

// Size of every kernel's scratch memory.
inline constexpr std::int64_t kScratchBytes = 256 * 1024;

enum class Path { kPortable, kSse2, kAvx2, kAvx512 };

// Whether this build and this processor can run `path`.
bool Supported(Path path);

// The kernel of `path`; null when the path is not supported.
ShiftSums Kernel(Path path);

// The path FindRepeatPeriod uses: the most capable supported one unless
// SetSadPath chose another.
Path ActivePath();

// Makes FindRepeatPeriod use `path` from now on (for tests and benchmarks,
// which run every path and compare). Returns false, changing nothing, when the
// path is not supported. Not meant to race with a running search.
bool SetSadPath(Path path);

// The most shifts any kernel sums side by side (the others' batches divide
// it); the search hands out shifts in groups that are a multiple of it.
inline constexpr std::int32_t kWidestBatch = 24;

// |dR| + |dG| + |dB| of one pair, top bytes ignored.
inline std::int32_t PairDifference(Pixel a, Pixel b) {
  const int dr = static_cast<int>((a >> 16) & 0xFFu) - static_cast<int>((b >> 16) & 0xFFu);
  const int dg = static_cast<int>((a >> 8) & 0xFFu) - static_cast<int>((b >> 8) & 0xFFu);
  const int db = static_cast<int>(a & 0xFFu) - static_cast<int>(b & 0xFFu);
  return std::abs(dr) + std::abs(dg) + std::abs(db);
}

void ShiftSumsPortable(const Pixel* rows, std::int32_t width, std::int64_t stride,
                       std::int32_t row_count, std::int32_t first_shift, std::int32_t count,
                       std::int64_t* sums, std::uint8_t* scratch);
#if defined(__x86_64__)
void ShiftSumsSse2(const Pixel* rows, std::int32_t width, std::int64_t stride,
                   std::int32_t row_count, std::int32_t first_shift, std::int32_t count,
                   std::int64_t* sums, std::uint8_t* scratch);
void ShiftSumsAvx2(const Pixel* rows, std::int32_t width, std::int64_t stride,
                   std::int32_t row_count, std::int32_t first_shift, std::int32_t count,
                   std::int64_t* sums, std::uint8_t* scratch);
void ShiftSumsAvx512(const Pixel* rows, std::int32_t width, std::int64_t stride,
                     std::int32_t row_count, std::int32_t first_shift, std::int32_t count,
                     std::int64_t* sums, std::uint8_t* scratch);
#endif

}  // namespace mirelight::sad

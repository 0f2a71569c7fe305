// Internal to processing/ and its tests: the row kernels of the resampling,
// plain loops with AVX2 and AVX-512 versions chosen once from the processor's
// features. Every version gives the same bytes as the plain one.
//
// Threads: the kernels keep no state and may run on any thread; the choice of
// version is one atomic value.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "processing/kernel_choice.h"

namespace mirelight::resample {

// out[i] = the sum over k < rows of weights[k] * in[k][i], for `count`
// bytes of each of `rows` rows (at least one), in 32-bit arithmetic; the
// caller keeps the sums below 2^32.
void SumRows(const std::uint8_t* const* in, const std::uint32_t* weights, std::int32_t rows,
             std::int32_t count, std::uint32_t* out);

// One row of a separable filter down the columns: out[i] is the sum, in
// double precision starting from 0, of weights[k] * in[k][i] for k = 0 to
// rows - 1 in that order, each multiplied and added as two roundings (never
// fused), then taken to floor(sum + 0.5) clamped to 0..255; for `count`
// bytes of each of `rows` rows.
void FilterRows(const std::uint8_t* const* in, const double* weights, std::int32_t rows,
                std::int32_t count, std::uint8_t* out);

// One row of a separable filter over 4-byte pixels: destination pixel x sums
// counts[x] taps from source pixel firsts[x] on, with the next counts[x]
// values of `weights` (the weights of all destination pixels follow one
// another), each of its 4 bytes alike in double precision: the even taps
// (k = 0, 2, ...) and the odd ones are summed apart, each from 0 in order as
// acc = acc + w * level, and the two sums added last; stored as FilterRows
// does.
void FilterRow4(const std::uint8_t* in, const std::int32_t* firsts, const std::int32_t* counts,
                const double* weights, std::int32_t count, std::uint8_t* out);

// The taps of one row of the area average across, for destination pixels
// in pairs, so that the k-th taps of a pair lie side by side. Pair p
// (pixels 2p and 2p + 1) has taps[p] taps, the larger count of its two
// pixels, from entry starts[p] on: tap k of its pixel i (0 or 1) is entry
// starts[p] + 2k + i of `offsets` (where the column's first value starts)
// and `weights` (its overlap). The pairs' entries follow one another; taps
// past a pixel's own, and those of a pixel that fills an odd last pair, have
// offset 0 and weight 0.
struct AcrossTaps {
  std::vector<std::int32_t> taps;
  std::vector<std::int32_t> starts;
  std::vector<std::int32_t> offsets;
  std::vector<std::uint32_t> weights;
};

// The paired taps of `count` destination pixels over columns of `bytes`
// values: pixel x takes counts[x] columns from firsts[x] on, with the next
// counts[x] `overlaps` (those of all pixels follow one another).
AcrossTaps PairTaps(const std::int32_t* firsts, const std::int32_t* counts,
                    const std::uint32_t* overlaps, std::int32_t count, int bytes);

// One row of the area average across, over column sums of pixels of `bytes`
// (3 or 4) values: for the first three channels c, destination pixel x is
// (2 * S + total) / (2 * total) in integers (half up), where S sums
// weight * columns[offset + c] over the pixel's taps. Written to
// out[x * bytes + c], and 0 to out[x * 4 + 3] when bytes is 4. Requires every
// S and total below 2^39 and 2 * total below 2^31, the column sums below
// 2^31, and one readable value past the last column. With `second_columns`
// a second row of column sums (of the same layout and limits) goes the same
// way to `second_out`, for less than two calls cost. Meanwhile the memory
// from `upcoming` to `upcoming_end` (what the caller reads next; may be
// empty) is asked for a little at a time, so that it arrives while the
// arithmetic runs.
void AverageAcross(const std::uint32_t* columns, int bytes, const AcrossTaps& taps,
                   std::int32_t count, std::uint64_t total, std::uint8_t* out,
                   const std::uint32_t* second_columns = nullptr,
                   std::uint8_t* second_out = nullptr, const std::uint8_t* upcoming = nullptr,
                   const std::uint8_t* upcoming_end = nullptr);

// ---- The versions behind them.

struct Kernels {
  void (*sum_rows)(const std::uint8_t* const*, const std::uint32_t*, std::int32_t, std::int32_t,
                   std::uint32_t*);
  void (*filter_rows)(const std::uint8_t* const*, const double*, std::int32_t, std::int32_t,
                      std::uint8_t*);
  void (*filter4)(const std::uint8_t*, const std::int32_t*, const std::int32_t*, const double*,
                  std::int32_t, std::uint8_t*);
  void (*average_across)(const std::uint32_t*, int, const AcrossTaps&, std::int32_t, std::uint64_t,
                         std::uint8_t*, const std::uint32_t*, std::uint8_t*, const std::uint8_t*,
                         const std::uint8_t*);
};

// The versions the kernels above run: the most capable supported one unless a
// test or benchmark chose another.
KernelChoice<Kernels>& Choice();

void SumRowsPortable(const std::uint8_t* const* in, const std::uint32_t* weights, std::int32_t rows,
                     std::int32_t count, std::uint32_t* out);
void FilterRowsPortable(const std::uint8_t* const* in, const double* weights, std::int32_t rows,
                        std::int32_t count, std::uint8_t* out);
void FilterRow4Portable(const std::uint8_t* in, const std::int32_t* firsts,
                        const std::int32_t* counts, const double* weights, std::int32_t count,
                        std::uint8_t* out);
void AverageAcrossPortable(const std::uint32_t* columns, int bytes, const AcrossTaps& taps,
                           std::int32_t count, std::uint64_t total, std::uint8_t* out,
                           const std::uint32_t* second_columns, std::uint8_t* second_out,
                           const std::uint8_t* upcoming, const std::uint8_t* upcoming_end);
#if defined(__x86_64__)
void SumRowsAvx2(const std::uint8_t* const* in, const std::uint32_t* weights, std::int32_t rows,
                 std::int32_t count, std::uint32_t* out);
void FilterRowsAvx2(const std::uint8_t* const* in, const double* weights, std::int32_t rows,
                    std::int32_t count, std::uint8_t* out);
void FilterRow4Avx2(const std::uint8_t* in, const std::int32_t* firsts, const std::int32_t* counts,
                    const double* weights, std::int32_t count, std::uint8_t* out);
void AverageAcrossAvx2(const std::uint32_t* columns, int bytes, const AcrossTaps& taps,
                       std::int32_t count, std::uint64_t total, std::uint8_t* out,
                       const std::uint32_t* second_columns, std::uint8_t* second_out,
                       const std::uint8_t* upcoming, const std::uint8_t* upcoming_end);
void SumRowsAvx512(const std::uint8_t* const* in, const std::uint32_t* weights, std::int32_t rows,
                   std::int32_t count, std::uint32_t* out);
void FilterRowsAvx512(const std::uint8_t* const* in, const double* weights, std::int32_t rows,
                      std::int32_t count, std::uint8_t* out);
void FilterRow4Avx512(const std::uint8_t* in, const std::int32_t* firsts,
                      const std::int32_t* counts, const double* weights, std::int32_t count,
                      std::uint8_t* out);
void AverageAcrossAvx512(const std::uint32_t* columns, int bytes, const AcrossTaps& taps,
                         std::int32_t count, std::uint64_t total, std::uint8_t* out,
                         const std::uint32_t* second_columns, std::uint8_t* second_out,
                         const std::uint8_t* upcoming, const std::uint8_t* upcoming_end);
#endif

// ---- Helpers shared by the versions.

inline std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline std::uint8_t Level(double sum) {
  return static_cast<std::uint8_t>(std::clamp(std::floor(sum + 0.5), 0.0, 255.0));
}

// Column i of FilterRows.
inline std::uint8_t FilterColumn(const std::uint8_t* const* in, const double* weights,
                                 std::int32_t rows, std::int32_t i) {
  double sum = 0.0;
  for (std::int32_t k = 0; k < rows; ++k) sum = sum + weights[k] * static_cast<double>(in[k][i]);
  return Level(sum);
}

// Entry of tap k of destination pixel x in AcrossTaps.
inline std::size_t TapEntry(const AcrossTaps& taps, std::int32_t x, std::int32_t k) {
  return static_cast<std::size_t>(taps.starts[static_cast<std::size_t>(x / 2)] + 2 * k + x % 2);
}

// Taps of destination pixel x, padding included.
inline std::int32_t TapCount(const AcrossTaps& taps, std::int32_t x) {
  return taps.taps[static_cast<std::size_t>(x / 2)];
}

// Asks for the next two cache lines of [at, end), a hint that costs no wait.
inline void FetchAhead(const std::uint8_t*& at, const std::uint8_t* end) {
  if (at >= end) return;
  __builtin_prefetch(at);
  __builtin_prefetch(at + 64);
  at += 128;
}

}  // namespace mirelight::resample

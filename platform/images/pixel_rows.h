// Row kernels behind the pixel transfer and the smooth resize: plain loops,
// with SSSE3, AVX2 and AVX-512 versions chosen once from the processor's
// features. Every version gives the same bytes as the plain one. Internal to platform/.
//
// Threads: the kernels keep no state and may run on any thread; the choice of
// version is one atomic value.
#pragma once

#include <cstdint>
#include <vector>

#include "processing/kernel_choice.h"
#include "processing/processing.h"

namespace mirelight::platform::rows {

// The version in use: the most capable supported one unless UseIsa chose another.
Isa ActiveIsa();

// Makes every kernel use its version for `isa`; false (nothing changed) when
// there is none or the processor cannot run it. For tests and benchmarks.
bool UseIsa(Isa isa);

// `count` blue, green, red byte triples to words 0x00RRGGBB.
void Row24To32(const std::uint8_t* in, Pixel* out, std::int32_t count);

// `count` words to blue, green, red byte triples (top bytes dropped).
void Row32To24(const Pixel* in, std::uint8_t* out, std::int32_t count);

// `count` 32-bit words (in memory order, any alignment) with the top byte
// cleared: a 32-bit 8-8-8 bitmap row read as words, or words written into one.
void RowLow24(const std::uint8_t* in, std::uint8_t* out, std::int32_t count);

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

}  // namespace mirelight::platform::rows

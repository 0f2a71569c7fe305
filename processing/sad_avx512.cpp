// The search's sums with 512-bit double-block sums of absolute differences.
// The rows are first split into planes of one channel byte each, so that a
// shift of s pixels is a shift of s bytes and top bytes drop out. Then
// vdbpsadbw(A, B), with A the 64 bytes of a plane at x and B those at x + o,
// gives for every 8 bytes of A four sums of four differences: its first four
// bytes at shifts o and o + 1, its last four at shifts o - 2 and o - 1. With
// offsets two apart, one instruction thus does the work of two shifts over
// 64 pairs, where vpsadbw on words does one shift over 16.
#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>

#include "processing/sad_kernels.h"

#define MIRELIGHT_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace mirelight::sad {
namespace {

constexpr std::int32_t kBytes = 64;  // bytes per vector

// Bytes from one plane row to the next: whole vectors, and a vector's room
// past the row's end for the whole-vector loads that reach beyond it (the
// bytes they bring from there are never used).
std::int64_t PlaneStride(std::int32_t width) {
  return (std::int64_t{width} + kBytes - 1) / kBytes * kBytes + kBytes;
}

// Writes the blue, green and red bytes of row r's words to the plane rows
// 3r, 3r + 1 and 3r + 2 at `planes`.
MIRELIGHT_AVX512 void SplitPlanes(const Pixel* rows, std::int32_t width, std::int64_t stride,
                                  std::int32_t row_count, std::uint8_t* planes,
                                  std::int64_t plane_stride) {
  for (std::int32_t r = 0; r < row_count; ++r) {
    const Pixel* row = rows + r * stride;
    std::uint8_t* blue = planes + 3 * r * plane_stride;
    std::uint8_t* green = blue + plane_stride;
    std::uint8_t* red = green + plane_stride;
    std::int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
      const __m512i v = _mm512_loadu_si512(row + x);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(blue + x), _mm512_maskz_cvtepi32_epi8(0xFFFF, v));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(green + x),
                       _mm512_maskz_cvtepi32_epi8(0xFFFF, _mm512_maskz_srli_epi32(0xFFFF, v, 8)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(red + x),
                       _mm512_maskz_cvtepi32_epi8(0xFFFF, _mm512_maskz_srli_epi32(0xFFFF, v, 16)));
    }
    for (; x < width; ++x) {
      blue[x] = static_cast<std::uint8_t>(row[x]);
      green[x] = static_cast<std::uint8_t>(row[x] >> 8);
      red[x] = static_cast<std::uint8_t>(row[x] >> 16);
    }
  }
}

// The sum of the 64-bit lanes. (The masked forms of the intrinsics here keep
// GCC from warning about the undefined vectors of the plain ones.)
MIRELIGHT_AVX512 inline std::int64_t Reduce(__m512i v) {
  alignas(64) std::int64_t lanes[8];
  _mm512_store_si512(lanes, v);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3] + lanes[4] + lanes[5] + lanes[6] + lanes[7];
}

// Sums of the even and of the odd 32-bit lanes.
MIRELIGHT_AVX512 inline std::int64_t EvenLanes(__m512i v) {
  return Reduce(_mm512_and_si512(v, _mm512_set1_epi64(0xFFFFFFFF)));
}
MIRELIGHT_AVX512 inline std::int64_t OddLanes(__m512i v) {
  return Reduce(_mm512_maskz_srli_epi64(0xFF, v, 32));
}

// 32-bit totals of the 16-bit words of one offset's vdbpsadbw results, split
// by word parity: `even` holds words 0 and 2 of every four (in its dwords 0,
// 2, .. and 1, 3, ..), `odd` words 1 and 3. Each flush adds at most 64 * 1020
// to a lane, and a batch flushes far fewer than 2^32 / 65280 times (its plane
// rows fit the scratch).
template <std::int32_t kOffsets>
struct Totals {
  __m512i even[kOffsets];
  __m512i odd[kOffsets];
};

template <std::int32_t kOffsets>
MIRELIGHT_AVX512 inline void Clear(Totals<kOffsets>& totals) {
#pragma GCC unroll 32
  for (std::int32_t j = 0; j < kOffsets; ++j) {
    totals.even[j] = totals.odd[j] = _mm512_setzero_si512();
  }
}

template <std::int32_t kOffsets>
MIRELIGHT_AVX512 inline void Flush(const __m512i (&acc)[kOffsets], Totals<kOffsets>& totals) {
  const __m512i low_words = _mm512_set1_epi32(0xFFFF);
#pragma GCC unroll 32
  for (std::int32_t j = 0; j < kOffsets; ++j) {
    totals.even[j] = _mm512_add_epi32(totals.even[j], _mm512_and_si512(acc[j], low_words));
    totals.odd[j] = _mm512_add_epi32(totals.odd[j], _mm512_maskz_srli_epi32(0xFFFF, acc[j], 16));
  }
}

// Adds the totals of the offsets first, first + 2, .. to the sums of the
// shifts first + k, k < count. For even k, the first halves of every 8 bytes
// come from offset j = k / 2 (word 0) and the last halves from j + 1 (word
// 2); for odd k, from j = (k - 1) / 2 (word 1) and j + 1 (word 3).
template <std::int32_t kOffsets>
MIRELIGHT_AVX512 void Fold(const Totals<kOffsets>& totals, std::int32_t count, std::int64_t* sums) {
#pragma GCC unroll 32
  for (std::int32_t k = 0; k < 2 * (kOffsets - 1); ++k) {
    if (k >= count) break;
    const std::int32_t j = k / 2;
    sums[k] += k % 2 == 0 ? EvenLanes(totals.even[j]) + OddLanes(totals.even[j + 1])
                          : EvenLanes(totals.odd[j]) + OddLanes(totals.odd[j + 1]);
  }
}

MIRELIGHT_AVX512 inline __m512i DoubleBlockSums(__m512i a, const std::uint8_t* b) {
  return _mm512_maskz_dbsad_epu8(~__mmask32{0}, a, _mm512_loadu_si512(b), 0xE4);
}

// The pairs of shifts first .. first + count - 1 (count <= K) from column
// `x` to the end of each plane row, where x is where Batch<K> left off: at
// most K + 63 bytes, two vectors, for each shift. Masked loads read only the
// bytes below a shift's end and zero the others.
template <std::int32_t K>
MIRELIGHT_AVX512 void RemainingColumns(const std::uint8_t* planes, std::int32_t width,
                                       std::int64_t plane_stride, std::int32_t plane_rows,
                                       std::int32_t first, std::int32_t count, std::int32_t x,
                                       std::int64_t* sums) {
  __mmask64 near[K], far[K];
  bool two_vectors = false;
  for (std::int32_t k = 0; k < K; ++k) {
    const std::int32_t n = k < count ? std::max(0, width - (first + k) - x) : 0;
    near[k] = n >= kBytes ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
    far[k] = n >= 2 * kBytes ? ~__mmask64{0} : n > kBytes ? (__mmask64{1} << (n - kBytes)) - 1 : 0;
    two_vectors = two_vectors || n > kBytes;
  }
  __m512i acc[K];
#pragma GCC unroll 32
  for (std::int32_t k = 0; k < K; ++k) acc[k] = _mm512_setzero_si512();
  for (std::int32_t pr = 0; pr < plane_rows; ++pr) {
    const std::uint8_t* p = planes + pr * plane_stride + x;
    // Whole vectors stay within the plane row's stride; their bytes past
    // a shift's end are masked out.
    const __m512i a = _mm512_loadu_si512(p);
#pragma GCC unroll 32
    for (std::int32_t k = 0; k < K; ++k) {
      acc[k] = _mm512_add_epi64(acc[k],
                                _mm512_sad_epu8(_mm512_maskz_mov_epi8(near[k], a),
                                                _mm512_maskz_loadu_epi8(near[k], p + first + k)));
    }
    if (two_vectors) {
      const __m512i b = _mm512_loadu_si512(p + kBytes);
#pragma GCC unroll 32
      for (std::int32_t k = 0; k < K; ++k) {
        acc[k] = _mm512_add_epi64(
            acc[k], _mm512_sad_epu8(_mm512_maskz_mov_epi8(far[k], b),
                                    _mm512_maskz_loadu_epi8(far[k], p + kBytes + first + k)));
      }
    }
  }
#pragma GCC unroll 32
  for (std::int32_t k = 0; k < K; ++k) {
    if (k < count) sums[k] += Reduce(acc[k]);
  }
}

// Shifts first .. first + K - 1 (K even) over `plane_rows` plane rows: the
// columns where all K have 64 pairs with vdbpsadbw at the offsets first,
// first + 2, .., first + K, the rest of each shift's columns with masked
// vpsadbw. Only the first `count` sums are kept.
template <std::int32_t K>
MIRELIGHT_AVX512 void Batch(const std::uint8_t* planes, std::int32_t width,
                            std::int64_t plane_stride, std::int32_t plane_rows, std::int32_t first,
                            std::int32_t count, std::int64_t* sums) {
  constexpr std::int32_t kOffsets = K / 2 + 1;
  // A vector at x serves every shift of the batch while x + 64 <= limit.
  const std::int32_t limit = width - (first + K - 1);
  const std::int32_t shared = limit >= kBytes ? limit / kBytes * kBytes : 0;
  Totals<kOffsets> totals;
  Clear(totals);
  for (std::int32_t pr = 0; pr < plane_rows; ++pr) {
    const std::uint8_t* p = planes + pr * plane_stride;
    for (std::int32_t x = 0; x < shared;) {
      // A word gains at most 4 * 255 per vector: 64 vectors fit 16 bits.
      const std::int32_t end = std::min(shared, x + 64 * kBytes);
      __m512i acc[kOffsets];
#pragma GCC unroll 32
      for (std::int32_t j = 0; j < kOffsets; ++j) acc[j] = _mm512_setzero_si512();
      for (; x < end; x += kBytes) {
        const __m512i a = _mm512_load_si512(p + x);
        const std::uint8_t* b = p + x + first;
#pragma GCC unroll 32
        for (std::int32_t j = 0; j < kOffsets; ++j) {
          acc[j] = _mm512_add_epi16(acc[j], DoubleBlockSums(a, b + 2 * j));
        }
      }
      Flush(acc, totals);
    }
  }
  Fold(totals, count, sums);
  RemainingColumns<K>(planes, width, plane_stride, plane_rows, first, count, shared, sums);
}

// The shifts of one run over the plane rows: 24 at a time while enough are
// left, then 8 while a batch of 8 costs less than pairs (5 instructions
// against 6 for five shifts), then 2, so that a short run costs what its
// shifts cost.
MIRELIGHT_AVX512 void RunSums(const std::uint8_t* planes, std::int32_t width,
                              std::int64_t plane_stride, std::int32_t plane_rows,
                              const ShiftRun& run) {
  constexpr std::int32_t kWide = 24, kNarrow = 8, kPair = 2;
  std::int32_t k = 0;
  for (; run.count - k >= kWide; k += kWide) {
    Batch<kWide>(planes, width, plane_stride, plane_rows, run.first + k, kWide, run.sums + k);
  }
  for (; run.count - k >= 5; k += kNarrow) {
    Batch<kNarrow>(planes, width, plane_stride, plane_rows, run.first + k,
                   std::min(kNarrow, run.count - k), run.sums + k);
  }
  for (; k < run.count; k += kPair) {
    Batch<kPair>(planes, width, plane_stride, plane_rows, run.first + k,
                 std::min(kPair, run.count - k), run.sums + k);
  }
}

}  // namespace

MIRELIGHT_AVX512 void ShiftSumsAvx512(const Pixel* rows, std::int32_t width, std::int64_t stride,
                                      std::int32_t row_count, const ShiftRun* runs,
                                      std::int32_t run_count, std::uint8_t* scratch) {
  const std::int64_t plane_stride = PlaneStride(width);
  // Three plane rows of the widest image take 98,496 bytes: at least one row
  // always fits.
  const std::int32_t rows_per_part =
      static_cast<std::int32_t>(std::max<std::int64_t>(1, kScratchBytes / (3 * plane_stride)));
  for (std::int32_t r = 0; r < row_count; r += rows_per_part) {
    const std::int32_t n = std::min(rows_per_part, row_count - r);
    SplitPlanes(rows + r * stride, width, stride, n, scratch, plane_stride);
    for (const ShiftRun* run = runs; run < runs + run_count; ++run) {
      RunSums(scratch, width, plane_stride, 3 * n, *run);
    }
  }
}

}  // namespace mirelight::sad

#endif

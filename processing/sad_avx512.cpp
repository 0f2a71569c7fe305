// The search's sums with 512-bit sum-of-absolute-differences: each word's top
// byte is cleared and vpsadbw adds the eight channel bytes of two words into a
// 64-bit lane. The words at x are loaded once and compared with those of
// several shifts at a time, each shift with an accumulator of its own.
#if defined(__x86_64__)

#include <immintrin.h>

#include "processing/sad_kernels.h"

#define MIRELIGHT_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace mirelight::sad {
namespace {

constexpr std::int32_t kLanes = 16;  // words per vector

MIRELIGHT_AVX512 inline __m512i Load(const Pixel* p, __m512i mask) {
  return _mm512_and_si512(_mm512_loadu_si512(p), mask);
}

MIRELIGHT_AVX512 inline std::int64_t Reduce(__m512i v) {
  alignas(64) std::int64_t lanes[8];
  _mm512_store_si512(lanes, v);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3] + lanes[4] + lanes[5] + lanes[6] + lanes[7];
}

// Shifts first .. first + K - 1 side by side over the columns where all of
// them have 16 pairs; only the first `count` sums are kept, the other shifts
// (count < K) merely narrow those columns. Returns where the columns end.
template <std::int32_t K>
MIRELIGHT_AVX512 std::int32_t SharedColumns(const Pixel* rows, std::int32_t width,
                                            std::int64_t stride, std::int32_t row_count,
                                            std::int32_t first, std::int32_t count,
                                            std::int64_t* sums) {
  const __m512i mask = _mm512_set1_epi32(0xFFFFFF);
  __m512i acc[K];
#pragma GCC unroll 32
  for (std::int32_t k = 0; k < K; ++k) acc[k] = _mm512_setzero_si512();
  // x + 16 <= width - (first + K - 1) for every x below `end`.
  const std::int32_t end = width - (first + K - 1) - (kLanes - 1);
  for (std::int32_t r = 0; r < row_count; ++r) {
    const Pixel* row = rows + r * stride;
    for (std::int32_t x = 0; x < end; x += kLanes) {
      const __m512i a = Load(row + x, mask);
      const Pixel* b = row + x + first;
#pragma GCC unroll 32
      for (std::int32_t k = 0; k < K; ++k) {
        acc[k] = _mm512_add_epi64(acc[k], _mm512_sad_epu8(a, Load(b + k, mask)));
      }
    }
  }
#pragma GCC unroll 32
  for (std::int32_t k = 0; k < K; ++k) {
    if (k < count) sums[k] += Reduce(acc[k]);
  }
  return end > 0 ? (end + kLanes - 1) / kLanes * kLanes : 0;
}

// The pairs of one shift from column `x` to the end of each row.
MIRELIGHT_AVX512 std::int64_t RemainingColumns(const Pixel* rows, std::int32_t width,
                                               std::int64_t stride, std::int32_t row_count,
                                               std::int32_t shift, std::int32_t x) {
  const __m512i mask = _mm512_set1_epi32(0xFFFFFF);
  const std::int32_t pairs = width - shift;
  const std::int32_t whole_end = x + (pairs - x) / kLanes * kLanes;
  // Masked loads read only the lanes below `pairs` and zero the others.
  const __mmask16 last = static_cast<__mmask16>((1u << (pairs - whole_end)) - 1u);
  __m512i sum = _mm512_setzero_si512();
  for (std::int32_t r = 0; r < row_count; ++r) {
    const Pixel* row = rows + r * stride;
    std::int32_t i = x;
    for (; i < whole_end; i += kLanes) {
      sum = _mm512_add_epi64(sum, _mm512_sad_epu8(Load(row + i, mask), Load(row + i + shift, mask)));
    }
    const __m512i a = _mm512_and_si512(_mm512_maskz_loadu_epi32(last, row + i), mask);
    const __m512i b = _mm512_and_si512(_mm512_maskz_loadu_epi32(last, row + i + shift), mask);
    sum = _mm512_add_epi64(sum, _mm512_sad_epu8(a, b));
  }
  return Reduce(sum);
}

template <std::int32_t K>
MIRELIGHT_AVX512 void Batch(const Pixel* rows, std::int32_t width, std::int64_t stride,
                            std::int32_t row_count, std::int32_t first, std::int32_t count,
                            std::int64_t* sums) {
  const std::int32_t x = SharedColumns<K>(rows, width, stride, row_count, first, count, sums);
  for (std::int32_t k = 0; k < count; ++k) {
    sums[k] += RemainingColumns(rows, width, stride, row_count, first + k, x);
  }
}

}  // namespace

MIRELIGHT_AVX512 void ShiftSumsAvx512(const Pixel* rows, std::int32_t width, std::int64_t stride,
                                      std::int32_t row_count, std::int32_t first_shift,
                                      std::int32_t count, std::int64_t* sums) {
  constexpr std::int32_t kWide = 24, kNarrow = 8;
  std::int32_t k = 0;
  for (; count - k >= kWide; k += kWide) {
    Batch<kWide>(rows, width, stride, row_count, first_shift + k, kWide, sums + k);
  }
  for (; k < count; k += kNarrow) {
    const std::int32_t n = count - k < kNarrow ? count - k : kNarrow;
    Batch<kNarrow>(rows, width, stride, row_count, first_shift + k, n, sums + k);
  }
}

}  // namespace mirelight::sad

#endif

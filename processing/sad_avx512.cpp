// The search's sums with 512-bit sum-of-absolute-differences: vpsadbw adds the
// eight bytes of two words into a 64-bit lane, their top bytes being zero or
// cleared first. The words at x are loaded once and compared with those of
// several shifts at a time, each shift with an accumulator of its own.
#if defined(__x86_64__)

#include <immintrin.h>

#include "processing/sad_kernels.h"

#define MIRELIGHT_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace mirelight::sad {
namespace {

constexpr std::int32_t kLanes = 16;  // words per vector

// Clears the top bytes only when a row may hold any (kMask): most images come
// with clear top bytes, and the AND is a third of the inner loop's work.
template <bool kMask>
MIRELIGHT_AVX512 inline __m512i Load(const Pixel* p, __m512i mask) {
  const __m512i v = _mm512_loadu_si512(p);
  return kMask ? _mm512_and_si512(v, mask) : v;
}

// Whether no word of the rows has a bit set in its top byte.
MIRELIGHT_AVX512 bool TopBytesClear(const Pixel* rows, std::int32_t width, std::int64_t stride,
                                    std::int32_t row_count) {
  __m512i any = _mm512_setzero_si512();
  Pixel tail = 0;
  for (std::int32_t r = 0; r < row_count; ++r) {
    const Pixel* row = rows + r * stride;
    std::int32_t x = 0;
    for (; x + kLanes <= width; x += kLanes)
      any = _mm512_or_si512(any, _mm512_loadu_si512(row + x));
    for (; x < width; ++x) tail |= row[x];
  }
  return _mm512_test_epi32_mask(any, _mm512_set1_epi32(static_cast<int>(0xFF000000u))) == 0 &&
         (tail & 0xFF000000u) == 0;
}

MIRELIGHT_AVX512 inline std::int64_t Reduce(__m512i v) {
  alignas(64) std::int64_t lanes[8];
  _mm512_store_si512(lanes, v);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3] + lanes[4] + lanes[5] + lanes[6] + lanes[7];
}

// Shifts first .. first + K - 1 side by side over the columns where all of
// them have 16 pairs; only the first `count` sums are kept, the other shifts
// (count < K) merely narrow those columns. Returns where the columns end.
template <bool kMask, std::int32_t K>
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
      const __m512i a = Load<kMask>(row + x, mask);
      const Pixel* b = row + x + first;
#pragma GCC unroll 32
      for (std::int32_t k = 0; k < K; ++k) {
        acc[k] = _mm512_add_epi64(acc[k], _mm512_sad_epu8(a, Load<kMask>(b + k, mask)));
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
template <bool kMask>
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
      sum = _mm512_add_epi64(
          sum, _mm512_sad_epu8(Load<kMask>(row + i, mask), Load<kMask>(row + i + shift, mask)));
    }
    __m512i a = _mm512_maskz_loadu_epi32(last, row + i);
    __m512i b = _mm512_maskz_loadu_epi32(last, row + i + shift);
    if (kMask) {
      a = _mm512_and_si512(a, mask);
      b = _mm512_and_si512(b, mask);
    }
    sum = _mm512_add_epi64(sum, _mm512_sad_epu8(a, b));
  }
  return Reduce(sum);
}

template <bool kMask, std::int32_t K>
MIRELIGHT_AVX512 void Batch(const Pixel* rows, std::int32_t width, std::int64_t stride,
                            std::int32_t row_count, std::int32_t first, std::int32_t count,
                            std::int64_t* sums) {
  const std::int32_t x =
      SharedColumns<kMask, K>(rows, width, stride, row_count, first, count, sums);
  for (std::int32_t k = 0; k < count; ++k) {
    sums[k] += RemainingColumns<kMask>(rows, width, stride, row_count, first + k, x);
  }
}

template <bool kMask>
MIRELIGHT_AVX512 void Sums(const Pixel* rows, std::int32_t width, std::int64_t stride,
                           std::int32_t row_count, std::int32_t first_shift, std::int32_t count,
                           std::int64_t* sums) {
  constexpr std::int32_t kWide = 24, kNarrow = 8;
  std::int32_t k = 0;
  for (; count - k >= kWide; k += kWide) {
    Batch<kMask, kWide>(rows, width, stride, row_count, first_shift + k, kWide, sums + k);
  }
  for (; k < count; k += kNarrow) {
    const std::int32_t n = count - k < kNarrow ? count - k : kNarrow;
    Batch<kMask, kNarrow>(rows, width, stride, row_count, first_shift + k, n, sums + k);
  }
}

}  // namespace

MIRELIGHT_AVX512 void ShiftSumsAvx512(const Pixel* rows, std::int32_t width, std::int64_t stride,
                                      std::int32_t row_count, std::int32_t first_shift,
                                      std::int32_t count, std::int64_t* sums) {
  if (TopBytesClear(rows, width, stride, row_count)) {
    Sums<false>(rows, width, stride, row_count, first_shift, count, sums);
  } else {
    Sums<true>(rows, width, stride, row_count, first_shift, count, sums);
  }
}

}  // namespace mirelight::sad

#endif

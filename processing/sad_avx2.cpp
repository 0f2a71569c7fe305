// The search's sums with 256-bit sum-of-absolute-differences (vpsadbw) on
// words: top bytes zero or cleared, the words at x loaded once and compared
// with several shifts side by side, one 64-bit accumulator each.
#if defined(__x86_64__)

#include <immintrin.h>

#include "processing/sad_kernels.h"

#define MIRELIGHT_AVX2 __attribute__((target("avx2")))

namespace mirelight::sad {
namespace {

constexpr std::int32_t kLanes = 8;

// Clears the top bytes only when a row may hold any (kMask): most images come
// with clear top bytes, and the AND is a third of the inner loop's work.
template <bool kMask>
MIRELIGHT_AVX2 inline __m256i Load(const Pixel* p, __m256i mask) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return kMask ? _mm256_and_si256(v, mask) : v;
}

// Whether no word of the rows has a bit set in its top byte.
MIRELIGHT_AVX2 bool TopBytesClear(const Pixel* rows, std::int32_t width, std::int64_t stride,
                                  std::int32_t row_count) {
  __m256i any = _mm256_setzero_si256();
  Pixel tail = 0;
  for (std::int32_t r = 0; r < row_count; ++r) {
    const Pixel* row = rows + r * stride;
    std::int32_t x = 0;
    for (; x + kLanes <= width; x += kLanes) {
      any = _mm256_or_si256(any, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x)));
    }
    for (; x < width; ++x) tail |= row[x];
  }
  return _mm256_testz_si256(any, _mm256_set1_epi32(static_cast<int>(0xFF000000u))) &&
         (tail & 0xFF000000u) == 0;
}

MIRELIGHT_AVX2 inline std::int64_t Reduce(__m256i v) {
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return _mm_cvtsi128_si64(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half)));
}

// Shifts first .. first + K - 1 side by side over the columns where all of
// them have 8 pairs; only the first `count` sums are kept. Returns where the
// columns end.
template <bool kMask, std::int32_t K>
MIRELIGHT_AVX2 std::int32_t SharedColumns(const Pixel* rows, std::int32_t width,
                                          std::int64_t stride, std::int32_t row_count,
                                          std::int32_t first, std::int32_t count,
                                          std::int64_t* sums) {
  const __m256i mask = _mm256_set1_epi32(0xFFFFFF);
  __m256i acc[K];
#pragma GCC unroll 32
  for (std::int32_t k = 0; k < K; ++k) acc[k] = _mm256_setzero_si256();
  const std::int32_t end = width - (first + K - 1) - (kLanes - 1);
  for (std::int32_t r = 0; r < row_count; ++r) {
    const Pixel* row = rows + r * stride;
    for (std::int32_t x = 0; x < end; x += kLanes) {
      const __m256i a = Load<kMask>(row + x, mask);
      const Pixel* b = row + x + first;
#pragma GCC unroll 32
      for (std::int32_t k = 0; k < K; ++k) {
        acc[k] = _mm256_add_epi64(acc[k], _mm256_sad_epu8(a, Load<kMask>(b + k, mask)));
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
MIRELIGHT_AVX2 std::int64_t RemainingColumns(const Pixel* rows, std::int32_t width,
                                             std::int64_t stride, std::int32_t row_count,
                                             std::int32_t shift, std::int32_t x) {
  const __m256i mask = _mm256_set1_epi32(0xFFFFFF);
  const std::int32_t pairs = width - shift;
  const std::int32_t whole_end = x + (pairs - x) / kLanes * kLanes;
  // vpmaskmovd reads only the lanes below `pairs` and zeroes the others.
  const __m256i last = _mm256_cmpgt_epi32(_mm256_set1_epi32(pairs - whole_end),
                                          _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  __m256i sum = _mm256_setzero_si256();
  for (std::int32_t r = 0; r < row_count; ++r) {
    const Pixel* row = rows + r * stride;
    std::int32_t i = x;
    for (; i < whole_end; i += kLanes) {
      sum = _mm256_add_epi64(
          sum, _mm256_sad_epu8(Load<kMask>(row + i, mask), Load<kMask>(row + i + shift, mask)));
    }
    __m256i a = _mm256_maskload_epi32(reinterpret_cast<const int*>(row + i), last);
    __m256i b = _mm256_maskload_epi32(reinterpret_cast<const int*>(row + i + shift), last);
    if (kMask) {
      a = _mm256_and_si256(a, mask);
      b = _mm256_and_si256(b, mask);
    }
    sum = _mm256_add_epi64(sum, _mm256_sad_epu8(a, b));
  }
  return Reduce(sum);
}

template <bool kMask, std::int32_t K>
MIRELIGHT_AVX2 void Batch(const Pixel* rows, std::int32_t width, std::int64_t stride,
                          std::int32_t row_count, std::int32_t first, std::int32_t count,
                          std::int64_t* sums) {
  const std::int32_t x =
      SharedColumns<kMask, K>(rows, width, stride, row_count, first, count, sums);
  for (std::int32_t k = 0; k < count; ++k) {
    sums[k] += RemainingColumns<kMask>(rows, width, stride, row_count, first + k, x);
  }
}

template <bool kMask>
MIRELIGHT_AVX2 void Sums(const Pixel* rows, std::int32_t width, std::int64_t stride,
                         std::int32_t row_count, std::int32_t first_shift, std::int32_t count,
                         std::int64_t* sums) {
  constexpr std::int32_t kWide = 8, kNarrow = 4;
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

MIRELIGHT_AVX2 void ShiftSumsAvx2(const Pixel* rows, std::int32_t width, std::int64_t stride,
                                  std::int32_t row_count, std::int32_t first_shift,
                                  std::int32_t count, std::int64_t* sums,
                                  std::uint8_t* /*scratch*/) {
  if (TopBytesClear(rows, width, stride, row_count)) {
    Sums<false>(rows, width, stride, row_count, first_shift, count, sums);
  } else {
    Sums<true>(rows, width, stride, row_count, first_shift, count, sums);
  }
}

}  // namespace mirelight::sad

#endif

// The search's sums with 256-bit sum-of-absolute-differences (vpsadbw), laid
// out like the 512-bit path: top bytes cleared, the words at x loaded once and
// compared with several shifts side by side, one 64-bit accumulator each.
#if defined(__x86_64__)

#include <immintrin.h>

#include "processing/sad_kernels.h"

#define MIRELIGHT_AVX2 __attribute__((target("avx2")))

namespace mirelight::sad {
namespace {

constexpr std::int32_t kLanes = 8;

MIRELIGHT_AVX2 inline __m256i Load(const Pixel* p, __m256i mask) {
  return _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), mask);
}

MIRELIGHT_AVX2 inline std::int64_t Reduce(__m256i v) {
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return _mm_cvtsi128_si64(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half)));
}

template <std::int32_t K>
MIRELIGHT_AVX2 void Batch(const Pixel* rows, std::int32_t width, std::int64_t stride,
                          std::int32_t row_count, std::int32_t first, std::int32_t count,
                          std::int64_t* sums) {
  const __m256i mask = _mm256_set1_epi32(0xFFFFFF);
  const __m256i lane_index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i acc[K];
#pragma GCC unroll 32
  for (std::int32_t k = 0; k < K; ++k) acc[k] = _mm256_setzero_si256();
  __m256i rest[K];
  for (std::int32_t k = 0; k < count; ++k) rest[k] = _mm256_setzero_si256();

  const std::int32_t shared_end = width - (first + K - 1) - (kLanes - 1);
  for (std::int32_t r = 0; r < row_count; ++r) {
    const Pixel* row = rows + r * stride;
    std::int32_t x = 0;
    for (; x < shared_end; x += kLanes) {
      const __m256i a = Load(row + x, mask);
      const Pixel* b = row + x + first;
#pragma GCC unroll 32
      for (std::int32_t k = 0; k < K; ++k) {
        acc[k] = _mm256_add_epi64(acc[k], _mm256_sad_epu8(a, Load(b + k, mask)));
      }
    }
    for (std::int32_t k = 0; k < count; ++k) {
      const std::int32_t pairs = width - (first + k);
      __m256i sum = rest[k];
      std::int32_t i = x;
      for (; i + kLanes <= pairs; i += kLanes) {
        sum = _mm256_add_epi64(sum, _mm256_sad_epu8(Load(row + i, mask), Load(row + i + first + k, mask)));
      }
      if (i < pairs) {
        // vpmaskmovd reads only the lanes below `pairs` and zeroes the others.
        const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(pairs - i), lane_index);
        const __m256i a = _mm256_maskload_epi32(reinterpret_cast<const int*>(row + i), lanes);
        const __m256i b =
            _mm256_maskload_epi32(reinterpret_cast<const int*>(row + i + first + k), lanes);
        sum = _mm256_add_epi64(sum, _mm256_sad_epu8(_mm256_and_si256(a, mask),
                                                    _mm256_and_si256(b, mask)));
      }
      rest[k] = sum;
    }
  }
#pragma GCC unroll 32
  for (std::int32_t k = 0; k < K; ++k) {
    if (k < count) sums[k] += Reduce(_mm256_add_epi64(acc[k], rest[k]));
  }
}

}  // namespace

MIRELIGHT_AVX2 void ShiftSumsAvx2(const Pixel* rows, std::int32_t width, std::int64_t stride,
                                  std::int32_t row_count, std::int32_t first_shift,
                                  std::int32_t count, std::int64_t* sums) {
  std::int32_t k = 0;
  for (; count - k >= 12; k += 12) {
    Batch<12>(rows, width, stride, row_count, first_shift + k, 12, sums + k);
  }
  for (; k < count; k += 4) {
    const std::int32_t n = count - k < 4 ? count - k : 4;
    Batch<4>(rows, width, stride, row_count, first_shift + k, n, sums + k);
  }
}

}  // namespace mirelight::sad

#endif

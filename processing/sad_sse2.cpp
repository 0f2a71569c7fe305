// The search's sums with 128-bit sum-of-absolute-differences (psadbw), laid
// out like the wider paths; the last pairs of a row that fill no whole vector
// are added one at a time.
#if defined(__x86_64__)

#include <emmintrin.h>

#include "processing/sad_kernels.h"

#define MIRELIGHT_SSE2 __attribute__((target("sse2")))

namespace mirelight::sad {
namespace {

constexpr std::int32_t kLanes = 4;

MIRELIGHT_SSE2 inline __m128i Load(const Pixel* p, __m128i mask) {
  return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), mask);
}

MIRELIGHT_SSE2 inline std::int64_t Reduce(__m128i v) {
  return _mm_cvtsi128_si64(_mm_add_epi64(v, _mm_unpackhi_epi64(v, v)));
}

template <std::int32_t K>
MIRELIGHT_SSE2 void Batch(const Pixel* rows, std::int32_t width, std::int64_t stride,
                          std::int32_t row_count, std::int32_t first, std::int32_t count,
                          std::int64_t* sums) {
  const __m128i mask = _mm_set1_epi32(0xFFFFFF);
  __m128i acc[K];
#pragma GCC unroll 32
  for (std::int32_t k = 0; k < K; ++k) acc[k] = _mm_setzero_si128();
  std::int64_t rest[K] = {};

  const std::int32_t shared_end = width - (first + K - 1) - (kLanes - 1);
  for (std::int32_t r = 0; r < row_count; ++r) {
    const Pixel* row = rows + r * stride;
    std::int32_t x = 0;
    for (; x < shared_end; x += kLanes) {
      const __m128i a = Load(row + x, mask);
      const Pixel* b = row + x + first;
#pragma GCC unroll 32
      for (std::int32_t k = 0; k < K; ++k) {
        acc[k] = _mm_add_epi64(acc[k], _mm_sad_epu8(a, Load(b + k, mask)));
      }
    }
    for (std::int32_t k = 0; k < count; ++k) {
      const std::int32_t shift = first + k;
      const std::int32_t pairs = width - shift;
      __m128i sum = _mm_setzero_si128();
      std::int32_t i = x;
      for (; i + kLanes <= pairs; i += kLanes) {
        sum = _mm_add_epi64(sum, _mm_sad_epu8(Load(row + i, mask), Load(row + i + shift, mask)));
      }
      std::int64_t tail = Reduce(sum);
      for (; i < pairs; ++i) tail += PairDifference(row[i], row[i + shift]);
      rest[k] += tail;
    }
  }
#pragma GCC unroll 32
  for (std::int32_t k = 0; k < K; ++k) {
    if (k < count) sums[k] += Reduce(acc[k]) + rest[k];
  }
}

}  // namespace

MIRELIGHT_SSE2 void ShiftSumsSse2(const Pixel* rows, std::int32_t width, std::int64_t stride,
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

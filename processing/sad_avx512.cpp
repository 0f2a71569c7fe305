// The search's sums with 512-bit sum-of-absolute-differences: each word's top
// byte is cleared and vpsadbw adds the eight channel bytes of two words into a
// 64-bit lane. The words of row x are loaded once and compared with those of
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

// Shifts first .. first + K - 1 side by side; only the first `count` are
// stored, the others (count < K) only narrow the shared loop and are dropped.
template <std::int32_t K>
MIRELIGHT_AVX512 void Batch(const Pixel* rows, std::int32_t width, std::int64_t stride,
                            std::int32_t row_count, std::int32_t first, std::int32_t count,
                            std::int64_t* sums) {
  const __m512i mask = _mm512_set1_epi32(0xFFFFFF);
  __m512i acc[K];
#pragma GCC unroll 32
  for (std::int32_t k = 0; k < K; ++k) acc[k] = _mm512_setzero_si512();
  __m512i rest[K];  // what the shifts' own loops add past the shared part
  for (std::int32_t k = 0; k < count; ++k) rest[k] = _mm512_setzero_si512();

  // While x + 16 <= width - (first + K - 1), every shift has 16 pairs at x.
  const std::int32_t shared_end = width - (first + K - 1) - (kLanes - 1);
  for (std::int32_t r = 0; r < row_count; ++r) {
    const Pixel* row = rows + r * stride;
    std::int32_t x = 0;
    for (; x < shared_end; x += kLanes) {
      const __m512i a = Load(row + x, mask);
      const Pixel* b = row + x + first;
#pragma GCC unroll 32
      for (std::int32_t k = 0; k < K; ++k) {
        acc[k] = _mm512_add_epi64(acc[k], _mm512_sad_epu8(a, Load(b + k, mask)));
      }
    }
    for (std::int32_t k = 0; k < count; ++k) {
      const std::int32_t pairs = width - (first + k);
      __m512i sum = rest[k];
      std::int32_t i = x;
      for (; i + kLanes <= pairs; i += kLanes) {
        sum = _mm512_add_epi64(sum, _mm512_sad_epu8(Load(row + i, mask), Load(row + i + first + k, mask)));
      }
      if (i < pairs) {
        // Masked loads read only the lanes below `pairs` and zero the others.
        const __mmask16 lanes = static_cast<__mmask16>((1u << (pairs - i)) - 1u);
        const __m512i a = _mm512_maskz_loadu_epi32(lanes, row + i);
        const __m512i b = _mm512_maskz_loadu_epi32(lanes, row + i + first + k);
        sum = _mm512_add_epi64(sum, _mm512_sad_epu8(_mm512_and_si512(a, mask),
                                                    _mm512_and_si512(b, mask)));
      }
      rest[k] = sum;
    }
  }
#pragma GCC unroll 32
  for (std::int32_t k = 0; k < K; ++k) {
    if (k < count) {
      sums[k] += Reduce(_mm512_add_epi64(acc[k], rest[k]));
    }
  }
}

}  // namespace

MIRELIGHT_AVX512 void ShiftSumsAvx512(const Pixel* rows, std::int32_t width, std::int64_t stride,
                                      std::int32_t row_count, std::int32_t first_shift,
                                      std::int32_t count, std::int64_t* sums) {
  std::int32_t k = 0;
  for (; count - k >= 24; k += 24) {
    Batch<24>(rows, width, stride, row_count, first_shift + k, 24, sums + k);
  }
  for (; k < count; k += 8) {
    const std::int32_t n = count - k < 8 ? count - k : 8;
    Batch<8>(rows, width, stride, row_count, first_shift + k, n, sums + k);
  }
}

}  // namespace mirelight::sad

#endif

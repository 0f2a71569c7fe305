// The search's sums with 128-bit sum-of-absolute-differences (psadbw), laid
// out like the 256-bit path; the last pairs of a row that fill no whole vector
// are added one at a time.
#if defined(__x86_64__)

#include <emmintrin.h>

#include "processing/sad_kernels.h"

#define MIRELIGHT_SSE2 __attribute__((target("sse2")))

namespace mirelight::sad {
namespace {

constexpr std::int32_t kLanes = 4;

// Clears the top bytes only when a row may hold any (kMask): most images come
// with clear top bytes, and the AND is a third of the inner loop's work.
template <bool kMask>
MIRELIGHT_SSE2 inline __m128i Load(const Pixel* p, __m128i mask) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return kMask ? _mm_and_si128(v, mask) : v;
}

// Whether no word of the rows has a bit set in its top byte.
MIRELIGHT_SSE2 bool TopBytesClear(const Pixel* rows, std::int32_t width, std::int64_t stride,
                                  std::int32_t row_count) {
  __m128i any = _mm_setzero_si128();
  Pixel tail = 0;
  for (std::int32_t r = 0; r < row_count; ++r) {
    const Pixel* row = rows + r * stride;
    std::int32_t x = 0;
    for (; x + kLanes <= width; x += kLanes) {
      any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
    }
    for (; x < width; ++x) tail |= row[x];
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(any, 24), _mm_setzero_si128())) ==
             0xFFFF &&
         (tail & 0xFF000000u) == 0;
}

MIRELIGHT_SSE2 inline std::int64_t Reduce(__m128i v) {
  return _mm_cvtsi128_si64(_mm_add_epi64(v, _mm_unpackhi_epi64(v, v)));
}

// Shifts first .. first + K - 1 side by side over the columns where all of
// them have 4 pairs; only the first `count` sums are kept. Returns where the
// columns end.
template <bool kMask, std::int32_t K>
MIRELIGHT_SSE2 std::int32_t SharedColumns(const Pixel* rows, std::int32_t width,
                                          std::int64_t stride, std::int32_t row_count,
                                          std::int32_t first, std::int32_t count,
                                          std::int64_t* sums) {
  const __m128i mask = _mm_set1_epi32(0xFFFFFF);
  __m128i acc[K];
#pragma GCC unroll 32
  for (std::int32_t k = 0; k < K; ++k) acc[k] = _mm_setzero_si128();
  const std::int32_t end = width - (first + K - 1) - (kLanes - 1);
  for (std::int32_t r = 0; r < row_count; ++r) {
    const Pixel* row = rows + r * stride;
    for (std::int32_t x = 0; x < end; x += kLanes) {
      const __m128i a = Load<kMask>(row + x, mask);
      const Pixel* b = row + x + first;
#pragma GCC unroll 32
      for (std::int32_t k = 0; k < K; ++k) {
        acc[k] = _mm_add_epi64(acc[k], _mm_sad_epu8(a, Load<kMask>(b + k, mask)));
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
MIRELIGHT_SSE2 std::int64_t RemainingColumns(const Pixel* rows, std::int32_t width,
                                             std::int64_t stride, std::int32_t row_count,
                                             std::int32_t shift, std::int32_t x) {
  const __m128i mask = _mm_set1_epi32(0xFFFFFF);
  const std::int32_t pairs = width - shift;
  __m128i sum = _mm_setzero_si128();
  std::int64_t tail = 0;
  for (std::int32_t r = 0; r < row_count; ++r) {
    const Pixel* row = rows + r * stride;
    std::int32_t i = x;
    for (; i + kLanes <= pairs; i += kLanes) {
      sum = _mm_add_epi64(
          sum, _mm_sad_epu8(Load<kMask>(row + i, mask), Load<kMask>(row + i + shift, mask)));
    }
    for (; i < pairs; ++i) tail += PairSad(row[i], row[i + shift]);
  }
  return Reduce(sum) + tail;
}

template <bool kMask, std::int32_t K>
MIRELIGHT_SSE2 void Batch(const Pixel* rows, std::int32_t width, std::int64_t stride,
                          std::int32_t row_count, std::int32_t first, std::int32_t count,
                          std::int64_t* sums) {
  const std::int32_t x =
      SharedColumns<kMask, K>(rows, width, stride, row_count, first, count, sums);
  for (std::int32_t k = 0; k < count; ++k) {
    sums[k] += RemainingColumns<kMask>(rows, width, stride, row_count, first + k, x);
  }
}

template <bool kMask>
MIRELIGHT_SSE2 void Sums(const Pixel* rows, std::int32_t width, std::int64_t stride,
                         std::int32_t row_count, std::int32_t first_shift, std::int32_t count,
                         std::int64_t* sums) {
  constexpr std::int32_t kWide = 12, kNarrow = 4;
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

MIRELIGHT_SSE2 void ShiftSumsSse2(const Pixel* rows, std::int32_t width, std::int64_t stride,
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

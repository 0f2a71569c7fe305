// The AVX2 and AVX-512 versions share one file: the AVX-512 ones reuse the
// AVX2 rounding of four sums.
#include "processing/resample_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace mirelight::resample {

// ---- AVX2. No FMA is enabled, so a multiply and an add stay two roundings.

// Eight sums a step, kept in a register over all the rows.
[[gnu::target("avx2")]] void SumRowsAvx2(const std::uint8_t* const* in,
                                         const std::uint32_t* weights, std::int32_t rows,
                                         std::int32_t count, std::uint32_t* out) {
  std::int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i sum = _mm256_setzero_si256();
    for (std::int32_t k = 0; k < rows; ++k) {
      const __m256i v =
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in[k] + i)));
      sum = _mm256_add_epi32(
          sum, _mm256_mullo_epi32(v, _mm256_set1_epi32(static_cast<int>(weights[k]))));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), sum);
  }
  for (; i < count; ++i) {
    std::uint32_t sum = 0;
    for (std::int32_t k = 0; k < rows; ++k) sum += weights[k] * in[k][i];
    out[i] = sum;
  }
}

namespace {

[[gnu::target("avx2")]] __m256d Levels4(const std::uint8_t* p) {
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(Load32(p)))));
}

// floor(sum + 0.5) clamped to 0..255, as four bytes.
[[gnu::target("avx2")]] std::uint32_t Round4(__m256d sum) {
  __m256d level = _mm256_floor_pd(_mm256_add_pd(sum, _mm256_set1_pd(0.5)));
  level = _mm256_min_pd(_mm256_max_pd(level, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
  const __m128i words = _mm256_cvttpd_epi32(level);
  const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(words, words), words);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
}

}  // namespace

// Four columns a step, their sums kept in a register over all the rows.
[[gnu::target("avx2")]] void FilterRowsAvx2(const std::uint8_t* const* in, const double* weights,
                                            std::int32_t rows, std::int32_t count,
                                            std::uint8_t* out) {
  std::int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m256d sum = _mm256_setzero_pd();
    for (std::int32_t k = 0; k < rows; ++k) {
      sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(weights[k]), Levels4(in[k] + i)));
    }
    const std::uint32_t four = Round4(sum);
    std::memcpy(out + i, &four, 4);
  }
  for (; i < count; ++i) out[i] = FilterColumn(in, weights, rows, i);
}

[[gnu::target("avx2")]] void FilterRow4Avx2(const std::uint8_t* in, const std::int32_t* firsts,
                                            const std::int32_t* counts, const double* weights,
                                            std::int32_t count, std::uint8_t* out) {
  for (std::int32_t x = 0; x < count; ++x, weights += counts[x - 1]) {
    __m256d even = _mm256_setzero_pd(), odd = even;
    const std::uint8_t* p = in + std::int64_t{firsts[x]} * 4;
    std::int32_t k = 0;
    for (; k + 1 < counts[x]; k += 2) {
      even = _mm256_add_pd(even, _mm256_mul_pd(_mm256_set1_pd(weights[k]), Levels4(p + 4 * k)));
      odd =
          _mm256_add_pd(odd, _mm256_mul_pd(_mm256_set1_pd(weights[k + 1]), Levels4(p + 4 * k + 4)));
    }
    if (k < counts[x]) {
      even = _mm256_add_pd(even, _mm256_mul_pd(_mm256_set1_pd(weights[k]), Levels4(p + 4 * k)));
    }
    const std::uint32_t four = Round4(_mm256_add_pd(even, odd));
    std::memcpy(out + 4 * x, &four, 4);
  }
}

namespace {

// The three channels of a pixel in the low lanes of doubles; every value,
// product and sum is an integer below 2^53, so the arithmetic is exact.
[[gnu::target("avx2")]] void AverageAcrossRowAvx2(const std::uint32_t* columns, int bytes,
                                                  const AcrossTaps& taps, std::int32_t count,
                                                  std::uint64_t total, std::uint8_t* out,
                                                  const std::uint8_t* upcoming,
                                                  const std::uint8_t* upcoming_end) {
  const __m256d half = _mm256_set1_pd(static_cast<double>(static_cast<std::int64_t>(total)));
  const __m256d denominator = _mm256_add_pd(half, half);
  const __m256d inverse = _mm256_set1_pd(1.0 / static_cast<double>(2 * total));
  const __m256d one = _mm256_set1_pd(1.0);
  for (std::int32_t x = 0; x < count; ++x, out += bytes) {
    if (x % 2 == 0) FetchAhead(upcoming, upcoming_end);
    __m256d sum = _mm256_setzero_pd();
    for (std::int32_t k = 0, n = TapCount(taps, x); k < n; ++k) {
      const std::size_t entry = TapEntry(taps, x, k);
      const std::uint32_t* column = columns + taps.offsets[entry];
      const __m256d w = _mm256_set1_pd(static_cast<double>(taps.weights[entry]));
      const __m256d v =
          _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(column)));
      sum = _mm256_add_pd(sum, _mm256_mul_pd(w, v));
    }
    // Corrected as in HalfUpQuotients below: the estimate can only fall
    // short, by one, of a whole quotient.
    const __m256d numerator = _mm256_add_pd(_mm256_add_pd(sum, sum), half);
    __m256d level = _mm256_floor_pd(_mm256_mul_pd(numerator, inverse));
    const __m256d remainder = _mm256_sub_pd(numerator, _mm256_mul_pd(level, denominator));
    const __m256d short_by_one = _mm256_cmp_pd(remainder, denominator, _CMP_GE_OQ);
    level = _mm256_add_pd(level, _mm256_and_pd(short_by_one, one));
    const __m128i words = _mm256_cvttpd_epi32(level);
    const __m128i packed = _mm_packus_epi16(_mm_packus_epi32(words, words), words);
    const std::uint32_t levels = static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed)) & 0xFFFFFF;
    // Constant sizes, so that the copies become plain stores.
    if (bytes == 4) {
      std::memcpy(out, &levels, 4);
    } else {
      std::memcpy(out, &levels, 3);
    }
  }
}

}  // namespace

// A second row of column sums, if any, after the first.
[[gnu::target("avx2")]] void AverageAcrossAvx2(
    const std::uint32_t* columns, int bytes, const AcrossTaps& taps, std::int32_t count,
    std::uint64_t total, std::uint8_t* out, const std::uint32_t* second_columns,
    std::uint8_t* second_out, const std::uint8_t* upcoming, const std::uint8_t* upcoming_end) {
  AverageAcrossRowAvx2(columns, bytes, taps, count, total, out, upcoming, upcoming_end);
  if (second_columns != nullptr) {
    AverageAcrossRowAvx2(second_columns, bytes, taps, count, total, second_out, nullptr, nullptr);
  }
}

// ---- AVX-512: sixteen bytes a step, and two destination pixels a step
// across. The zero-masked forms of the conversions keep GCC 12 from warning
// about its own headers' undefined registers.

#define MIRELIGHT_AVX512 [[gnu::target("avx2,avx512f,avx512bw,avx512vl")]]

MIRELIGHT_AVX512 void SumRowsAvx512(const std::uint8_t* const* in, const std::uint32_t* weights,
                                    std::int32_t rows, std::int32_t count, std::uint32_t* out) {
  std::int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m512i sum = _mm512_setzero_si512();
    for (std::int32_t k = 0; k < rows; ++k) {
      const __m512i v = _mm512_maskz_cvtepu8_epi32(
          0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[k] + i)));
      sum = _mm512_add_epi32(
          sum, _mm512_mullo_epi32(v, _mm512_set1_epi32(static_cast<int>(weights[k]))));
    }
    _mm512_storeu_si512(out + i, sum);
  }
  for (; i < count; ++i) {
    std::uint32_t sum = 0;
    for (std::int32_t k = 0; k < rows; ++k) sum += weights[k] * in[k][i];
    out[i] = sum;
  }
}

namespace {

// (2 * sum + total) / (2 * total) for eight sums, exact: every value is an
// integer below 2^53. The estimate through the reciprocal is within 2^-44
// of the true quotient (below 256), while a quotient that is not a whole
// number lies at least 1 / (2 * total) > 2^-31 from one; so the estimate can
// only fall short, by one, of a whole quotient, which the remainder shows.
MIRELIGHT_AVX512 __m256i HalfUpQuotients(__m512d sum, __m512d total, __m512d inverse) {
  const __m512d numerator = _mm512_add_pd(_mm512_add_pd(sum, sum), total);
  const __m512d denominator = _mm512_add_pd(total, total);
  __m512d level = _mm512_maskz_roundscale_pd(0xFF, _mm512_mul_pd(numerator, inverse),
                                             _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m512d remainder = _mm512_fnmadd_pd(level, denominator, numerator);  // exact
  const __mmask8 short_by_one = _mm512_cmp_pd_mask(remainder, denominator, _CMP_GE_OQ);
  level = _mm512_mask_add_pd(level, short_by_one, level, _mm512_set1_pd(1.0));
  return _mm512_maskz_cvttpd_epi32(0xFF, level);
}

// Two destination pixels a step, one in each 256-bit half: the four values
// from each pixel's column, weighted alike. With Rows = 2 a second row of
// column sums shares the loads and conversions of the taps.
template <int Rows>
MIRELIGHT_AVX512 void AverageAcrossRowsAvx512(const std::uint32_t* const* columns, int bytes,
                                              const AcrossTaps& taps, std::int32_t count,
                                              std::uint64_t total, std::uint8_t* const* out,
                                              const std::uint8_t* upcoming,
                                              const std::uint8_t* upcoming_end) {
  const __m512d whole = _mm512_set1_pd(static_cast<double>(static_cast<std::int64_t>(total)));
  const __m512d inverse = _mm512_set1_pd(1.0 / static_cast<double>(2 * total));
  const __m512i spread = _mm512_setr_epi64(0, 0, 0, 0, 1, 1, 1, 1);
  // Each pixel's three levels, side by side or each followed by a zero.
  const __m128i order =
      bytes == 4 ? _mm_setr_epi8(0, 1, 2, -1, 4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1)
                 : _mm_setr_epi8(0, 1, 2, 4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __mmask16 one_pixel = static_cast<__mmask16>((1u << bytes) - 1);
  const __mmask16 two_pixels = static_cast<__mmask16>((1u << 2 * bytes) - 1);
  const std::int32_t* offset = taps.offsets.data();
  const std::uint32_t* weight = taps.weights.data();
  for (std::int32_t x = 0; x < count; x += 2) {
    FetchAhead(upcoming, upcoming_end);
    __m512d sum[Rows];
    for (int r = 0; r < Rows; ++r) sum[r] = _mm512_setzero_pd();
    for (std::int32_t k = 0, n = TapCount(taps, x); k < n; ++k, offset += 2, weight += 2) {
      const __m128d pair =
          _mm_maskz_cvtepu32_pd(0x3, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weight)));
      const __m512d w = _mm512_maskz_permutexvar_pd(0xFF, spread, _mm512_castpd128_pd512(pair));
      for (int r = 0; r < Rows; ++r) {
        const __m128i first =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns[r] + offset[0]));
        const __m128i second =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns[r] + offset[1]));
        const __m512d values = _mm512_maskz_cvtepu32_pd(0xFF, _mm256_set_m128i(second, first));
        // Exact products and sums, so a fused multiply-add rounds nothing.
        sum[r] = _mm512_fmadd_pd(w, values, sum[r]);
      }
    }
    for (int r = 0; r < Rows; ++r) {
      // The fourth value of each pixel's column, converted along, is dropped.
      const __m128i levels = _mm_shuffle_epi8(
          _mm256_maskz_cvtepi32_epi8(0xFF, HalfUpQuotients(sum[r], whole, inverse)), order);
      _mm_mask_storeu_epi8(out[r] + std::int64_t{x} * bytes,
                           count - x >= 2 ? two_pixels : one_pixel, levels);
    }
  }
}

}  // namespace

MIRELIGHT_AVX512 void AverageAcrossAvx512(const std::uint32_t* columns, int bytes,
                                          const AcrossTaps& taps, std::int32_t count,
                                          std::uint64_t total, std::uint8_t* out,
                                          const std::uint32_t* second_columns,
                                          std::uint8_t* second_out, const std::uint8_t* upcoming,
                                          const std::uint8_t* upcoming_end) {
  const std::uint32_t* const rows_in[2] = {columns, second_columns};
  std::uint8_t* const rows_out[2] = {out, second_out};
  if (second_columns == nullptr) {
    AverageAcrossRowsAvx512<1>(rows_in, bytes, taps, count, total, rows_out, upcoming,
                               upcoming_end);
  } else {
    AverageAcrossRowsAvx512<2>(rows_in, bytes, taps, count, total, rows_out, upcoming,
                               upcoming_end);
  }
}

// Two taps a step, the even one in the low half and the odd one in the high
// half, as the plain loop keeps them apart.
MIRELIGHT_AVX512 void FilterRow4Avx512(const std::uint8_t* in, const std::int32_t* firsts,
                                       const std::int32_t* counts, const double* weights,
                                       std::int32_t count, std::uint8_t* out) {
  const __m512i spread = _mm512_setr_epi64(0, 0, 0, 0, 1, 1, 1, 1);
  for (std::int32_t x = 0; x < count; ++x, weights += counts[x - 1]) {
    __m512d sum = _mm512_setzero_pd();
    const std::uint8_t* p = in + std::int64_t{firsts[x]} * 4;
    std::int32_t k = 0;
    for (; k + 1 < counts[x]; k += 2) {
      const __m512d levels = _mm512_maskz_cvtepi32_pd(
          0xFF, _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 4 * k))));
      const __m512d w = _mm512_maskz_permutexvar_pd(
          0xFF, spread, _mm512_castpd128_pd512(_mm_loadu_pd(weights + k)));
      sum = _mm512_add_pd(sum, _mm512_mul_pd(w, levels));
    }
    if (k < counts[x]) {
      const __m512d levels = _mm512_maskz_cvtepi32_pd(
          0xFF, _mm256_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(Load32(p + 4 * k)))));
      sum = _mm512_mask_add_pd(sum, 0x0F, sum, _mm512_mul_pd(_mm512_set1_pd(weights[k]), levels));
    }
    const std::uint32_t four = Round4(_mm256_add_pd(_mm512_maskz_extractf64x4_pd(0xF, sum, 0),
                                                    _mm512_maskz_extractf64x4_pd(0xF, sum, 1)));
    std::memcpy(out + 4 * x, &four, 4);
  }
}

// Eight columns a step, as FilterRowsAvx2 does four.
MIRELIGHT_AVX512 void FilterRowsAvx512(const std::uint8_t* const* in, const double* weights,
                                       std::int32_t rows, std::int32_t count, std::uint8_t* out) {
  std::int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m512d sum = _mm512_setzero_pd();
    for (std::int32_t k = 0; k < rows; ++k) {
      const __m512d levels = _mm512_maskz_cvtepi32_pd(
          0xFF, _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in[k] + i))));
      sum = _mm512_add_pd(sum, _mm512_mul_pd(_mm512_set1_pd(weights[k]), levels));
    }
    __m512d level = _mm512_maskz_roundscale_pd(0xFF, _mm512_add_pd(sum, _mm512_set1_pd(0.5)),
                                               _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    level = _mm512_maskz_min_pd(0xFF, _mm512_maskz_max_pd(0xFF, level, _mm512_setzero_pd()),
                                _mm512_set1_pd(255.0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                     _mm256_maskz_cvtepi32_epi8(0xFF, _mm512_maskz_cvttpd_epi32(0xFF, level)));
  }
  for (; i < count; ++i) out[i] = FilterColumn(in, weights, rows, i);
}

#undef MIRELIGHT_AVX512

}  // namespace mirelight::resample

#endif  // __x86_64__

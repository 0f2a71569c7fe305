// The remap with 256-bit integer arithmetic in place of the table: each level
// is clamped to its channel's limits and counted from the low one, giving x in
// 0..d with d = high - low, and (x * 255) / d is formed exactly by a
// multiplication, in 16-bit lanes that hold blue and red, or green and the
// top byte.
#if defined(__x86_64__)

#include <immintrin.h>

#include "processing/stretch_kernels.h"

#define MIRELIGHT_AVX2 __attribute__((target("avx2")))

namespace mirelight::stretch {
namespace {

// (x * 255) / d = (x * m) >> 16 with m = ceil(255 * 2^16 / d), for every
// 0 <= x <= d <= 255: m exceeds 255 * 2^16 / d by less than 1, which adds less
// than x / 2^16 <= 1 / d to a quotient whose fraction is at most (d - 1) / d.
// m has 24 bits; split at bit 16, x * (m >> 16) + ((x * (m & 0xFFFF)) >> 16)
// is the same value.
struct Multiplier {
  std::uint32_t whole;
  std::uint32_t fraction;
};

Multiplier MultiplierOf(const Limits& limits) {
  const std::uint32_t d = static_cast<std::uint32_t>(limits.high - limits.low);
  const std::uint32_t m = (255u * 65536u + d - 1) / d;
  return {m >> 16, m & 0xFFFFu};
}

// A word whose bytes 2, 1 and 0 are red, green and blue.
inline std::int32_t Word(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return static_cast<std::int32_t>(red << 16 | green << 8 | blue);
}

}  // namespace

MIRELIGHT_AVX2 void RemapAvx2(Pixel* pixels, std::int32_t count, const RemapTable& table) {
  const Limits& r = table.limits[0];
  const Limits& g = table.limits[1];
  const Limits& b = table.limits[2];
  // Top bytes have limits 0 and 0, so they come out as 0.
  const __m256i low = _mm256_set1_epi32(Word(r.low, g.low, b.low));
  const __m256i high = _mm256_set1_epi32(Word(r.high, g.high, b.high));
  const Multiplier mr = MultiplierOf(r), mg = MultiplierOf(g), mb = MultiplierOf(b);
  // Even bytes (blue, red) and odd bytes (green, top) in 16-bit lanes.
  const __m256i even_whole = _mm256_set1_epi32(static_cast<int>(mr.whole << 16 | mb.whole));
  const __m256i even_fraction =
      _mm256_set1_epi32(static_cast<int>(mr.fraction << 16 | mb.fraction));
  const __m256i odd_whole = _mm256_set1_epi32(static_cast<int>(mg.whole));
  const __m256i odd_fraction = _mm256_set1_epi32(static_cast<int>(mg.fraction));
  const __m256i low_bytes = _mm256_set1_epi16(0x00FF);

  std::int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
    const __m256i words = _mm256_loadu_si256(at);
    if (_mm256_testz_si256(words, words)) continue;  // black stays black
    const __m256i x = _mm256_sub_epi8(_mm256_min_epu8(_mm256_max_epu8(words, low), high), low);
    const __m256i even = _mm256_and_si256(x, low_bytes);
    const __m256i odd = _mm256_srli_epi16(x, 8);
    const __m256i even_out = _mm256_add_epi16(_mm256_mullo_epi16(even, even_whole),
                                              _mm256_mulhi_epu16(even, even_fraction));
    const __m256i odd_out =
        _mm256_add_epi16(_mm256_mullo_epi16(odd, odd_whole), _mm256_mulhi_epu16(odd, odd_fraction));
    _mm256_storeu_si256(at, _mm256_or_si256(even_out, _mm256_slli_epi16(odd_out, 8)));
  }
  for (; i < count; ++i) pixels[i] = RemapWord(pixels[i], table);
}

}  // namespace mirelight::stretch

#endif

/*
 * Computes the shift-difference image row by row. MakeDifferenceImage takes the active row kernel
 * from difference::Choice once and applies it to every row, writing W - period words per row. The
 * portable, SSE2 and AVX2 rows write identical words, and each vector row hands its tail to the
 * next narrower one. kDifferenceRows ranks these rows for ChoiceAmong.
 */
#include <cstdlib>

#include "processing/difference_kernels.h"
#include "processing/processing.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mirelight {

namespace {

// Top bytes are masked off first, so the result's top byte is 0; for example, a = 0x00FF1000 and b
// = 0x00011020 give 0x00FE0020.
Pixel ChannelDifferences(Pixel a, Pixel b) {
  a &= 0xFFFFFFu;
  b &= 0xFFFFFFu;
  const int dr = std::abs(static_cast<int>(a >> 16) - static_cast<int>(b >> 16));
  const int dg = std::abs(static_cast<int>((a >> 8) & 0xFFu) - static_cast<int>((b >> 8) & 0xFFu));
  const int db = std::abs(static_cast<int>(a & 0xFFu) - static_cast<int>(b & 0xFFu));
  return (static_cast<Pixel>(dr) << 16) | (static_cast<Pixel>(dg) << 8) | static_cast<Pixel>(db);
}

void DifferenceRowPortable(const Pixel* in, std::int32_t period, std::int32_t count, Pixel* out) {
  for (std::int32_t x = 0; x < count; ++x) out[x] = ChannelDifferences(in[x], in[x + period]);
}

#if defined(__x86_64__)
// Byte by byte, |a - b| = (a - b saturated at 0) | (b - a saturated at 0):
// the channels never borrow from each other, and the cleared top bytes give 0.
__attribute__((target("sse2"))) void DifferenceRowSse2(const Pixel* in, std::int32_t period,
                                                       std::int32_t count, Pixel* out) {
  std::int32_t x = 0;
  const __m128i mask = _mm_set1_epi32(0xFFFFFF);
  // Four pixels per step: a row of 10 runs this loop at x = 0 and 4 and leaves 2 pixels for the
  // portable tail.
  for (; x + 4 <= count; x += 4) {
    const __m128i a =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)), mask);
    const __m128i b =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x + period)), mask);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)));
  }
  DifferenceRowPortable(in + x, period, count - x, out + x);
}
#endif

#if defined(__x86_64__)
// The same with 256-bit vectors.
__attribute__((target("avx2"))) void DifferenceRowAvx2(const Pixel* in, std::int32_t period,
                                                       std::int32_t count, Pixel* out) {
  std::int32_t x = 0;
  const __m256i mask = _mm256_set1_epi32(0xFFFFFF);
  for (; x + 8 <= count; x += 8) {
    const __m256i a =
        _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x)), mask);
    const __m256i b = _mm256_and_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x + period)), mask);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a)));
  }
  // The fewer than eight remaining pixels go to SSE2, which takes four more when there are that
  // many and leaves the rest to the portable loop.
  DifferenceRowSse2(in + x, period, count - x, out + x);
}
#endif

// Least capable first, as KernelChoice requires; the portable version is always present.
constexpr KernelVersion<difference::Row> kDifferenceRows[] = {
    {Isa::kPortable, DifferenceRowPortable},
#if defined(__x86_64__)
    {Isa::kSse2, DifferenceRowSse2},
    {Isa::kAvx2, DifferenceRowAvx2},
#endif
};

}  // namespace

KernelChoice<difference::Row>& difference::Choice() {
  return ChoiceAmong<kDifferenceRows>();
}

ImageDescriptor MakeDifferenceImage(const ImageDescriptor& source, std::int32_t period,
                                    Pixel* destination) {
  const std::int32_t width = source.width;
  const std::int32_t height = source.height;
  // Rows shrink by period: with width 100 and period 30, row y reads from word 100y and writes 70
  // words from 70y, and the last read, in[69 + 30], stays inside the row.
  const std::int32_t out_width = width - period;
  ImageDescriptor out;
  out.pixels = destination;
  out.width = static_cast<std::int16_t>(out_width);
  out.height = source.height;
  out.depth = source.depth;

  // Fetched once, so every row of one image uses the same kernel even if Use changes the choice
  // meanwhile.
  const difference::Row difference_row = difference::Choice().Active();
  for (std::int32_t y = 0; y < height; ++y) {
    // Offsets are formed in 64 bits so that y * width cannot overflow int32.
    difference_row(source.pixels + static_cast<std::int64_t>(y) * width, period, out_width,
                   destination + static_cast<std::int64_t>(y) * out_width);
  }
  return out;
}

}  // namespace mirelight

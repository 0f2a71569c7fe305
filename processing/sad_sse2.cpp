// The search's sums with 128-bit sum-of-absolute-differences (psadbw) on
// words, laid out like the 256-bit path (sad_words.h).
#if defined(__x86_64__)

#include <emmintrin.h>

#define MIRELIGHT_WORDS_TARGET __attribute__((target("sse2")))
#include "processing/sad_words.h"

namespace mirelight::sad {
namespace {

struct Sse2Words {
  using Vector = __m128i;
  using Lanes = std::int32_t;
  // Four 32-bit words fill one 128-bit vector.
  static constexpr std::int32_t kLanes = 4;
  // Twelve accumulators and the operands fill the sixteen xmm registers.
  static constexpr std::int32_t kWideBatch = 12;

  MIRELIGHT_WORDS_TARGET static Vector Low24() { return _mm_set1_epi32(0xFFFFFF); }
  MIRELIGHT_WORDS_TARGET static Vector Load(const Pixel* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  MIRELIGHT_WORDS_TARGET static Vector AddSad(Vector sum, Vector a, Vector b) {
    return _mm_add_epi64(sum, _mm_sad_epu8(a, b));
  }
  MIRELIGHT_WORDS_TARGET static bool NoTopBits(Vector v) {
    // Shifts each word's top byte down and compares it with zero; the byte mask is 0xFFFF only
    // when all four words have a clear top byte.
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(v, 24), _mm_setzero_si128())) == 0xFFFF;
  }
  MIRELIGHT_WORDS_TARGET static std::int64_t Reduce(Vector v) {
    // Adds the high 64-bit lane to the low one and returns it, the sum of both psadbw lanes.
    return _mm_cvtsi128_si64(_mm_add_epi64(v, _mm_unpackhi_epi64(v, v)));
  }
  // With no masked loads here, the lanes are just the word count that LoadFirst switches on.
  MIRELIGHT_WORDS_TARGET static Lanes FirstLanes(std::int32_t n) { return n; }
  MIRELIGHT_WORDS_TARGET static Vector LoadFirst(const Pixel* p, Lanes n) {
    // Each case reads exactly n words: 2 loads 8 bytes, and 3 loads those plus word 2 into lane 2,
    // leaving lane 3 zero.
    switch (n) {
      case 1:
        return _mm_cvtsi32_si128(static_cast<int>(p[0]));
      case 2:
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      case 3:
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                  _mm_cvtsi32_si128(static_cast<int>(p[2])));
      default:
        // Reached for n = 0, which RemainingColumns passes when its pairs end on a whole vector; a
        // zero vector adds nothing to the sum.
        return _mm_setzero_si128();
    }
  }
};

}  // namespace

MIRELIGHT_WORDS_TARGET void ShiftSumsSse2(const Pixel* rows, std::int32_t width,
                                          std::int64_t stride, std::int32_t row_count,
                                          const ShiftRun* runs, std::int32_t run_count,
                                          std::uint8_t* /*scratch*/) {
  words::ShiftSums<Sse2Words>(rows, width, stride, row_count, runs, run_count);
}

}  // namespace mirelight::sad

#endif

// The search's sums with 256-bit sum-of-absolute-differences (vpsadbw) on
// words (sad_words.h).
#if defined(__x86_64__)

#include <immintrin.h>

// The target attribute for sad_words.h is set to avx2 before the include, so the header's
// functions build with 256-bit instructions.
#define MIRELIGHT_WORDS_TARGET __attribute__((target("avx2")))
#include "processing/sad_words.h"

namespace mirelight::sad {
namespace {

struct Avx2Words {
  using Vector = __m256i;
  // The lanes a row's last words fill, for vpmaskmovd.
  using Lanes = __m256i;
  // Eight 32-bit words fill one 256-bit vector.
  static constexpr std::int32_t kLanes = 8;
  // Eight shifts are summed side by side while eight or more of a run are left.
  static constexpr std::int32_t kWideBatch = 8;

  MIRELIGHT_WORDS_TARGET static Vector Low24() { return _mm256_set1_epi32(0xFFFFFF); }
  MIRELIGHT_WORDS_TARGET static Vector Load(const Pixel* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  MIRELIGHT_WORDS_TARGET static Vector AddSad(Vector sum, Vector a, Vector b) {
    // vpsadbw adds the absolute differences of each 8-byte group into its 64-bit lane, so one lane
    // covers two words, and any top-byte bits left in would count.
    return _mm256_add_epi64(sum, _mm256_sad_epu8(a, b));
  }
  MIRELIGHT_WORDS_TARGET static bool NoTopBits(Vector v) {
    // testz gives 1 only when v AND 0xFF000000 is zero in every word.
    return _mm256_testz_si256(v, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
  }
  MIRELIGHT_WORDS_TARGET static std::int64_t Reduce(Vector v) {
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    // Folds the high 128 bits onto the low, then the high 64-bit lane onto the low, leaving the
    // sum of all four lanes.
    return _mm_cvtsi128_si64(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half)));
  }
  MIRELIGHT_WORDS_TARGET static Lanes FirstLanes(std::int32_t n) {
    // Lane i is all ones when n > i: n = 3 sets lanes 0 to 2 and clears 3 to 7.
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  }
  // vpmaskmovd reads only the lanes of `lanes` and zeroes the others.
  MIRELIGHT_WORDS_TARGET static Vector LoadFirst(const Pixel* p, Lanes lanes) {
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), lanes);
  }
};

}  // namespace

MIRELIGHT_WORDS_TARGET void ShiftSumsAvx2(const Pixel* rows, std::int32_t width,
                                          std::int64_t stride, std::int32_t row_count,
                                          const ShiftRun* runs, std::int32_t run_count,
                                          std::uint8_t* /*scratch*/) {
  words::ShiftSums<Avx2Words>(rows, width, stride, row_count, runs, run_count);
}

}  // namespace mirelight::sad

#endif

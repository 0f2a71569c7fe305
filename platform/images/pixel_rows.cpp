/*
 * Converts rows between packed three-byte pixels and 32-bit Pixel words, and keeps only the low 24
 * bits of each four-byte word in a row. The plain versions define the results. On x86-64, the
 * SSSE3 and AVX2 versions work in blocks with byte shuffles and pass each row's tail to the next
 * narrower version, down to the plain loop. The three public functions dispatch through the
 * Kernels table that Choice() reports as active among kVersions.
 */
#include "platform/images/pixel_rows.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "processing/kernel_choice.h"

namespace mirelight::platform::rows {

namespace {

// memcpy reads four bytes at any alignment, in the machine's byte order.
std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// ---- Plain versions: the definitions the others must match.

void Row24To32Portable(const std::uint8_t* in, Pixel* out, std::int32_t count) {
  for (std::int32_t x = 0; x < count; ++x) {
    const std::uint8_t* p = in + 3 * x;
    // Bytes 0, 1 and 2 of a triple become bits 0-7, 8-15 and 16-23, and the top byte is zero:
    // 0x10, 0x20, 0x30 gives 0x00302010.
    out[x] = std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  }
}

void Row32To24Portable(const Pixel* in, std::uint8_t* out, std::int32_t count) {
  for (std::int32_t x = 0; x < count; ++x) {
    // This is the inverse of Row24To32Portable; the top byte of each word is dropped.
    out[3 * x] = static_cast<std::uint8_t>(in[x]);
    out[3 * x + 1] = static_cast<std::uint8_t>(in[x] >> 8);
    out[3 * x + 2] = static_cast<std::uint8_t>(in[x] >> 16);
  }
}

void RowLow24Portable(const std::uint8_t* in, std::uint8_t* out, std::int32_t count) {
  for (std::int32_t x = 0; x < count; ++x) {
    // Keeps the low 24 bits of each word as the machine reads it, and writes the word back in the
    // same order.
    const std::uint32_t v = Load32(in + 4 * x) & 0xFFFFFF;
    std::memcpy(out + 4 * x, &v, 4);
  }
}

#if defined(__x86_64__)

// ---- SSSE3: byte shuffles for the 24-bit rows.

// Words 0..3 from the 12 bytes of four triples; the top bytes from zero.
constexpr char kSpread[16] = {0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1};
// The 12 colour bytes of four words first, then four zero bytes.
constexpr char kPack[16] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1};

[[gnu::target("ssse3")]] void Row24To32Ssse3(const std::uint8_t* in, Pixel* out,
                                             std::int32_t count) {
  const __m128i spread = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSpread));
  std::int32_t x = 0;
  // Each load takes 16 bytes for 12: stop while 16 are left in the row.
  for (; x + 6 <= count; x += 4) {
    // The load reads bytes 3x to 3x+15, which lie in the row only while x + 6 <= count: with count
    // 6, x = 0 reads 16 of 18 bytes, while with count 5 only 15 exist, so the loop is skipped.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_shuffle_epi8(v, spread));
  }
  // At most five pixels are left, and the plain loop converts them.
  Row24To32Portable(in + 3 * x, out + x, count - x);
}

[[gnu::target("ssse3")]] void Row32To24Ssse3(const Pixel* in, std::uint8_t* out,
                                             std::int32_t count) {
  const __m128i pack = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPack));
  std::int32_t x = 0;
  // Each store writes 16 bytes for 12; the next store or the tail overwrites
  // the last four, which must still lie inside the row.
  for (; x + 6 <= count; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(v, pack));
  }
  // The plain loop writes the last pixels, at most five, and so replaces the four surplus zero
  // bytes of the last block store with real ones.
  Row32To24Portable(in + x, out + 3 * x, count - x);
}

// A plain AND needs only SSE2, which is why the SSSE3 table uses this version.
void RowLow24Sse2(const std::uint8_t* in, std::uint8_t* out, std::int32_t count) {
  const __m128i low = _mm_set1_epi32(0xFFFFFF);
  std::int32_t x = 0;
  // Four words are exactly 16 bytes, so this loop needs no margin beyond the block itself.
  for (; x + 4 <= count; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_and_si128(v, low));
  }
  RowLow24Portable(in + 4 * x, out + 4 * x, count - x);
}

// ---- AVX2: the same shuffles, eight pixels a step.

[[gnu::target("avx2")]] void Row24To32Avx2(const std::uint8_t* in, Pixel* out, std::int32_t count) {
  const __m256i spread =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kSpread)));
  std::int32_t x = 0;
  // Eight triples from two loads of 16 bytes, 12 apart.
  for (; x + 10 <= count; x += 8) {
    const __m128i* p = reinterpret_cast<const __m128i*>(in + 3 * x);
    const __m128i* q = reinterpret_cast<const __m128i*>(in + 3 * x + 12);
    // Each 128-bit half holds four triples at its start, and the shuffle works within each half,
    // so kSpread broadcast to both halves spreads all eight.
    const __m256i v =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(p)), _mm_loadu_si128(q), 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_shuffle_epi8(v, spread));
  }
  // The tail of at most nine pixels goes to the SSSE3 version, which takes one more block of four
  // when six or more remain.
  Row24To32Ssse3(in + 3 * x, out + x, count - x);
}

[[gnu::target("avx2")]] void Row32To24Avx2(const Pixel* in, std::uint8_t* out, std::int32_t count) {
  const __m256i pack =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kPack)));
  std::int32_t x = 0;
  // The second store ends at byte 3x+28, inside the row's 3 * count bytes only while x + 10 <=
  // count.
  for (; x + 10 <= count; x += 8) {
    const __m256i v =
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x)), pack);
    std::uint8_t* p = out + 3 * x;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
    // The low half writes 12 colour bytes and 4 zeros at p; the high half, stored at p+12,
    // overwrites those zeros.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 12), _mm256_extracti128_si256(v, 1));
  }
  // The tail goes to the SSSE3 version, and from there to the plain loop.
  Row32To24Ssse3(in + x, out + 3 * x, count - x);
}

[[gnu::target("avx2")]] void RowLow24Avx2(const std::uint8_t* in, std::uint8_t* out,
                                          std::int32_t count) {
  const __m256i low = _mm256_set1_epi32(0xFFFFFF);
  std::int32_t x = 0;
  // Eight words are exactly 32 bytes, so this loop, like the SSE2 one, needs no margin.
  for (; x + 8 <= count; x += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_and_si256(v, low));
  }
  RowLow24Sse2(in + 4 * x, out + 4 * x, count - x);
}

#endif  // __x86_64__

constexpr Kernels kPortable = {Row24To32Portable, Row32To24Portable, RowLow24Portable};
#if defined(__x86_64__)
// The SSSE3 table pairs the shuffle versions with the SSE2 mask version, as the mask needs no
// shuffle.
constexpr Kernels kSsse3 = {Row24To32Ssse3, Row32To24Ssse3, RowLow24Sse2};
constexpr Kernels kAvx2 = {Row24To32Avx2, Row32To24Avx2, RowLow24Avx2};
#endif

// AVX-512 adds nothing to byte shuffles of this width: its processors run the
// AVX2 versions.
constexpr KernelVersion<Kernels> kVersions[] = {
    {Isa::kPortable, kPortable},
#if defined(__x86_64__)
    {Isa::kSsse3, kSsse3},
    {Isa::kAvx2, kAvx2},
#endif
};

}  // namespace

KernelChoice<Kernels>& Choice() {
  return ChoiceAmong<kVersions>();
}

void Row24To32(const std::uint8_t* in, Pixel* out, std::int32_t count) {
  // Every call goes through Choice().Active(), so each row is converted by the version it reports
  // at that moment.
  Choice().Active().row24to32(in, out, count);
}

void Row32To24(const Pixel* in, std::uint8_t* out, std::int32_t count) {
  Choice().Active().row32to24(in, out, count);
}

void RowLow24(const std::uint8_t* in, std::uint8_t* out, std::int32_t count) {
  Choice().Active().low24(in, out, count);
}

}  // namespace mirelight::platform::rows

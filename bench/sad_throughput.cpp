#include "bench/sad_throughput.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mirelight::bench {

namespace {

// 16 KiB of words: a row the first-level cache holds.
constexpr int kWords = 4096;
constexpr int kAccumulators = 24;
alignas(64) std::uint32_t row[kWords + 64];

void FillRow() {
  std::uint32_t state = 0x9E3779B9u;
  for (std::uint32_t& word : row) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    word = state;
  }
}

#if defined(__x86_64__)
// The shape of the search's inner loop without its bookkeeping: one vector
// of words against the vectors starting at the next 24 words.
__attribute__((target("avx512f,avx512bw"))) std::uint64_t Avx512(std::int64_t rounds) {
  __m512i acc[kAccumulators];
#pragma GCC unroll 32
  for (int k = 0; k < kAccumulators; ++k) acc[k] = _mm512_setzero_si512();
  for (std::int64_t r = 0; r < rounds; ++r) {
    for (int x = 0; x < kWords; x += 16) {
      const __m512i a = _mm512_load_si512(row + x);
#pragma GCC unroll 32
      for (int k = 0; k < kAccumulators; ++k) {
        acc[k] = _mm512_add_epi64(acc[k], _mm512_sad_epu8(a, _mm512_loadu_si512(row + x + 1 + k)));
      }
    }
  }
  __m512i total = acc[0];
#pragma GCC unroll 32
  for (int k = 1; k < kAccumulators; ++k) total = _mm512_add_epi64(total, acc[k]);
  alignas(64) std::uint64_t lanes[8];
  _mm512_store_si512(lanes, total);
  return lanes[0] + lanes[7];
}

// The shape of the 512-bit kernel's inner loop: 64 bytes of a plane against
// the 64 bytes at 13 offsets two apart.
__attribute__((target("avx512f,avx512bw"))) std::uint64_t DoubleBlock(std::int64_t rounds) {
  constexpr int kOffsets = 13;
  const std::uint8_t* plane = reinterpret_cast<const std::uint8_t*>(row);
  __m512i acc[kOffsets];
#pragma GCC unroll 32
  for (int j = 0; j < kOffsets; ++j) acc[j] = _mm512_setzero_si512();
  for (std::int64_t r = 0; r < rounds; ++r) {
    for (int x = 0; x < 4 * kWords; x += 64) {
      const __m512i a = _mm512_load_si512(plane + x);
#pragma GCC unroll 32
      for (int j = 0; j < kOffsets; ++j) {
        acc[j] = _mm512_add_epi16(
            acc[j], _mm512_maskz_dbsad_epu8(~__mmask32{0}, a,
                                            _mm512_loadu_si512(plane + x + 1 + 2 * j), 0xE4));
      }
    }
  }
  __m512i total = acc[0];
#pragma GCC unroll 32
  for (int j = 1; j < kOffsets; ++j) total = _mm512_add_epi16(total, acc[j]);
  alignas(64) std::uint64_t lanes[8];
  _mm512_store_si512(lanes, total);
  return lanes[0] + lanes[7];
}

__attribute__((target("avx2"))) std::uint64_t Avx2(std::int64_t rounds) {
  constexpr int kNarrow = 12;
  __m256i acc[kNarrow];
#pragma GCC unroll 32
  for (int k = 0; k < kNarrow; ++k) acc[k] = _mm256_setzero_si256();
  for (std::int64_t r = 0; r < rounds; ++r) {
    for (int x = 0; x < kWords; x += 8) {
      const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(row + x));
#pragma GCC unroll 32
      for (int k = 0; k < kNarrow; ++k) {
        acc[k] = _mm256_add_epi64(
            acc[k], _mm256_sad_epu8(
                        a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + 1 + k))));
      }
    }
  }
  __m256i total = acc[0];
#pragma GCC unroll 32
  for (int k = 1; k < kNarrow; ++k) total = _mm256_add_epi64(total, acc[k]);
  return static_cast<std::uint64_t>(_mm256_extract_epi64(total, 0));
}
#endif

}  // namespace

const char* SadThroughputPath() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512bw")) return "avx512";
  if (__builtin_cpu_supports("avx2")) return "avx2";
#endif
  return "none";
}

double SadThroughputPairs(std::int64_t rounds, std::uint64_t* sink) {
  FillRow();
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512bw")) {
    *sink = Avx512(rounds);
    return static_cast<double>(rounds) * kWords * kAccumulators;
  }
  if (__builtin_cpu_supports("avx2")) {
    *sink = Avx2(rounds);
    return static_cast<double>(rounds) * kWords * 12;
  }
#endif
  *sink = 0;
  return 0;
}

double DoubleBlockThroughputPairs(std::int64_t rounds, std::uint64_t* sink) {
  FillRow();
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512bw")) {
    *sink = DoubleBlock(rounds);
    return static_cast<double>(rounds) * (4 * kWords / 64) * (24 * 64 / 3);
  }
#endif
  *sink = 0;
  return 0;
}

}  // namespace mirelight::bench

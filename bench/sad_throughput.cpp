/*
 * Measures a single-core ceiling for the period search. A cache-resident row is filled with
 * pseudo-random words. A kernel built for the requested instruction set then compares its vectors
 * over and over and returns a checksum, while the caller computes how many pixel pairs those
 * passes compared. The checksum goes out through sink so that the loops have a result that is
 * used. SearchBoundPairs runs a kernel only after IsaSupported accepts that instruction set.
 */
#include "bench/sad_throughput.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mirelight::bench {

namespace {

// 16 KiB of words: a row the first-level cache holds.
constexpr int kWords = 4096;
// The 64 spare words keep the unaligned loads of DoubleBlock inside the array: its farthest load
// starts at byte 16320 + 1 + 24 and ends at byte 16408, past the 16384 bytes of kWords.
alignas(64) std::uint32_t row[kWords + 64];

// The xorshift steps give the words varied bytes, so the absolute differences are rarely zero. The
// fixed seed makes each call fill the same row.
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
// Vectors per step of the vpsadbw loop: kLeft against kRight, one
// accumulator for each pair; 14 of the 16 ymm registers.
constexpr int kLeft = 2, kRight = 4;
// 4096 / (8 * 6) = 85 steps, which cover 4080 of the words.
constexpr int kSteps = kWords / (8 * (kLeft + kRight));

__attribute__((target("avx2"))) std::uint64_t PlainSad(std::int64_t rounds) {
  __m256i acc[kLeft][kRight] = {};
  for (std::int64_t r = 0; r < rounds; ++r) {
    for (int step = 0; step < kSteps; ++step) {
      const __m256i* v = reinterpret_cast<const __m256i*>(row) + step * (kLeft + kRight);
      __m256i left[kLeft], right[kRight];
#pragma GCC unroll 8
      for (int i = 0; i < kLeft; ++i) left[i] = _mm256_load_si256(v + i);
#pragma GCC unroll 8
      for (int j = 0; j < kRight; ++j) right[j] = _mm256_load_si256(v + kLeft + j);
#pragma GCC unroll 8
      for (int i = 0; i < kLeft; ++i) {
#pragma GCC unroll 8
        for (int j = 0; j < kRight; ++j) {
          acc[i][j] = _mm256_add_epi64(acc[i][j], _mm256_sad_epu8(left[i], right[j]));
        }
      }
    }
  }
  __m256i total = _mm256_setzero_si256();
  for (const auto& line : acc) {
    for (const __m256i& a : line) total = _mm256_add_epi64(total, a);
  }
  // Only the lowest 64-bit lane is returned; it serves as a checksum, not as the full sum.
  return static_cast<std::uint64_t>(_mm256_extract_epi64(total, 0));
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
#endif

}  // namespace

const char* SearchBoundInstruction(Isa isa) {
  if (isa == Isa::kAvx2) return "vpsadbw";
  return isa == Isa::kAvx512 ? "vdbpsadbw" : "none";
}

double SearchBoundPairs(Isa isa, std::int64_t rounds, std::uint64_t* sink) {
  FillRow();
  *sink = 0;
#if defined(__x86_64__)
  if (isa == Isa::kAvx2 && IsaSupported(isa)) {
    *sink = PlainSad(rounds);
    // For one round, 85 steps * 2 * 4 vector pairs * 8 word pairs = 5440 pairs.
    return static_cast<double>(rounds) * kSteps * kLeft * kRight * 8;
  }
  if (isa == Isa::kAvx512 && IsaSupported(isa)) {
    *sink = DoubleBlock(rounds);
    // 16384 / 64 = 256 blocks times 512 pixel pairs gives 131072 pairs per round.
    return static_cast<double>(rounds) * (4 * kWords / 64) * (24 * 64 / 3);
  }
#endif
  return 0;
}

}  // namespace mirelight::bench

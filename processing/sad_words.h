// Internal to sad_sse2.cpp and sad_avx2.cpp: the search's sums with
// sum-of-absolute-differences instructions on words, written once over the
// vector width. Top bytes are zero or cleared, the words at x are loaded once
// and compared with several shifts side by side, one 64-bit accumulator each.
//
// The including file defines MIRELIGHT_WORDS_TARGET, the target attribute of
// its instruction set, and a traits struct of internal linkage:
//   Vector (a vector of 64-bit lanes: 0 is Vector{}, & and | work on it),
//   kLanes (words a vector holds), kWideBatch (shifts summed side by side
//   while enough are left; 4 and then 1 at a time after them), Load(p)
//   (unaligned),
//   Low24() (0x00FFFFFF in every word), AddSad(sum, a, b) (the byte sums of
//   |a - b| added to the lanes of sum), NoTopBits(v) (no word of v has a bit
//   set in its top byte), Reduce(v) (the sum of the lanes), and Lanes,
//   FirstLanes(n) and LoadFirst(p, lanes) (the first n < kLanes words at p,
//   zero in the others; reads no word past them).
// Every function here then takes the including file's target, so that no
// wider instruction reaches a narrower object.
#pragma once

#include "processing/sad_kernels.h"

#ifndef MIRELIGHT_WORDS_TARGET
#error "define MIRELIGHT_WORDS_TARGET before including processing/sad_words.h"
#endif

namespace mirelight::sad::words {

// Clears the top bytes only when a row may hold any (kMask): most images come
// with clear top bytes, and the AND is a third of the inner loop's work.
template <typename V, bool kMask>
MIRELIGHT_WORDS_TARGET inline typename V::Vector Clear(typename V::Vector v,
                                                       typename V::Vector mask) {
  return kMask ? v & mask : v;
}

template <typename V, bool kMask>
MIRELIGHT_WORDS_TARGET inline typename V::Vector Load(const Pixel* p, typename V::Vector mask) {
  return Clear<V, kMask>(V::Load(p), mask);
}

// Whether no word of the rows has a bit set in its top byte.
template <typename V>
MIRELIGHT_WORDS_TARGET bool TopBytesClear(const Pixel* rows, std::int32_t width,
                                          std::int64_t stride, std::int32_t row_count) {
  typename V::Vector any{};
  Pixel tail = 0;
  for (std::int32_t r = 0; r < row_count; ++r) {
    const Pixel* row = rows + r * stride;
    std::int32_t x = 0;
    for (; x + V::kLanes <= width; x += V::kLanes) any |= V::Load(row + x);
    for (; x < width; ++x) tail |= row[x];
  }
  return V::NoTopBits(any) && (tail & 0xFF000000u) == 0;
}

// Shifts first .. first + K - 1 side by side over the columns where all of
// them have kLanes pairs; only the first `count` sums are kept. Returns where
// the columns end.
template <typename V, bool kMask, std::int32_t K>
MIRELIGHT_WORDS_TARGET std::int32_t SharedColumns(const Pixel* rows, std::int32_t width,
                                                  std::int64_t stride, std::int32_t row_count,
                                                  std::int32_t first, std::int32_t count,
                                                  std::int64_t* sums) {
  const typename V::Vector mask = V::Low24();
  typename V::Vector acc[K];
#pragma GCC unroll 32
  for (std::int32_t k = 0; k < K; ++k) acc[k] = typename V::Vector{};
  const std::int32_t end = width - (first + K - 1) - (V::kLanes - 1);
  for (std::int32_t r = 0; r < row_count; ++r) {
    const Pixel* row = rows + r * stride;
    for (std::int32_t x = 0; x < end; x += V::kLanes) {
      const typename V::Vector a = Load<V, kMask>(row + x, mask);
      const Pixel* b = row + x + first;
#pragma GCC unroll 32
      for (std::int32_t k = 0; k < K; ++k)
        acc[k] = V::AddSad(acc[k], a, Load<V, kMask>(b + k, mask));
    }
  }
#pragma GCC unroll 32
  for (std::int32_t k = 0; k < K; ++k) {
    if (k < count) sums[k] += V::Reduce(acc[k]);
  }
  return end > 0 ? (end + V::kLanes - 1) / V::kLanes * V::kLanes : 0;
}

// The pairs of one shift from column `x` to the end of each row.
template <typename V, bool kMask>
MIRELIGHT_WORDS_TARGET std::int64_t RemainingColumns(const Pixel* rows, std::int32_t width,
                                                     std::int64_t stride, std::int32_t row_count,
                                                     std::int32_t shift, std::int32_t x) {
  const typename V::Vector mask = V::Low24();
  const std::int32_t pairs = width - shift;
  const std::int32_t whole_end = x + (pairs - x) / V::kLanes * V::kLanes;
  const typename V::Lanes last = V::FirstLanes(pairs - whole_end);
  typename V::Vector sum{};
  for (std::int32_t r = 0; r < row_count; ++r) {
    const Pixel* row = rows + r * stride;
    std::int32_t i = x;
    for (; i < whole_end; i += V::kLanes) {
      sum = V::AddSad(sum, Load<V, kMask>(row + i, mask), Load<V, kMask>(row + i + shift, mask));
    }
    sum = V::AddSad(sum, Clear<V, kMask>(V::LoadFirst(row + i, last), mask),
                    Clear<V, kMask>(V::LoadFirst(row + i + shift, last), mask));
  }
  return V::Reduce(sum);
}

template <typename V, bool kMask, std::int32_t K>
MIRELIGHT_WORDS_TARGET void Batch(const Pixel* rows, std::int32_t width, std::int64_t stride,
                                  std::int32_t row_count, std::int32_t first, std::int32_t count,
                                  std::int64_t* sums) {
  const std::int32_t x =
      SharedColumns<V, kMask, K>(rows, width, stride, row_count, first, count, sums);
  for (std::int32_t k = 0; k < count; ++k) {
    sums[k] += RemainingColumns<V, kMask>(rows, width, stride, row_count, first + k, x);
  }
}

// The shifts of one run: kWideBatch at a time while enough are left, then
// 4, then one by one, so that a short run costs what its shifts cost.
template <typename V, bool kMask>
MIRELIGHT_WORDS_TARGET void Sums(const Pixel* rows, std::int32_t width, std::int64_t stride,
                                 std::int32_t row_count, const ShiftRun& run) {
  constexpr std::int32_t kNarrow = 4;
  std::int32_t k = 0;
  for (; run.count - k >= V::kWideBatch; k += V::kWideBatch) {
    Batch<V, kMask, V::kWideBatch>(rows, width, stride, row_count, run.first + k, V::kWideBatch,
                                   run.sums + k);
  }
  for (; run.count - k >= kNarrow; k += kNarrow) {
    Batch<V, kMask, kNarrow>(rows, width, stride, row_count, run.first + k, kNarrow, run.sums + k);
  }
  for (; k < run.count; ++k) {
    Batch<V, kMask, 1>(rows, width, stride, row_count, run.first + k, 1, run.sums + k);
  }
}

// A ShiftSums (sad_kernels.h) over vectors V; needs no scratch memory.
template <typename V>
MIRELIGHT_WORDS_TARGET void ShiftSums(const Pixel* rows, std::int32_t width, std::int64_t stride,
                                      std::int32_t row_count, const ShiftRun* runs,
                                      std::int32_t run_count) {
  const bool clear = TopBytesClear<V>(rows, width, stride, row_count);
  for (const ShiftRun* run = runs; run < runs + run_count; ++run) {
    if (clear) {
      Sums<V, false>(rows, width, stride, row_count, *run);
    } else {
      Sums<V, true>(rows, width, stride, row_count, *run);
    }
  }
}

}  // namespace mirelight::sad::words

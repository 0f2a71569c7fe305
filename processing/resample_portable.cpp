/*
 * Plain-loop versions of the row kernels, plus PairTaps, which lays out the taps that the
 * AverageAcross versions read. PairTaps gives each pair of destination pixels its larger tap count
 * and leaves the padding at zero. AverageAcrossPortable runs a row helper per row of column sums,
 * which sums weight times value in 64-bit integers and divides half up. FilterRow4Portable keeps
 * even and odd taps in separate sums.
 */
#include "processing/resample_kernels.h"

namespace mirelight::resample {

namespace {

// (2 * sum + total) / (2 * total): estimated through the reciprocal, which
// is off by at most one, then corrected exactly (a division per channel would
// cost more than the rest of the resize). The numerator stays below 2^40, so
// the conversions go through signed values, single instructions.
std::uint8_t HalfUpQuotient(std::uint64_t sum, std::uint64_t total, double inverse) {
  // For example, sum 3 and total 2 (an average of 1.5) give numerator 8, denominator 4 and level
  // 2, so halves round up.
  const std::uint64_t numerator = 2 * sum + total, denominator = 2 * total;
  std::uint64_t level = static_cast<std::uint64_t>(static_cast<std::int64_t>(
      static_cast<double>(static_cast<std::int64_t>(numerator)) * inverse));
  // With the estimate off by at most one, these two checks leave level = floor(numerator /
  // denominator).
  if (level * denominator > numerator) --level;
  if ((level + 1) * denominator <= numerator) ++level;
  return static_cast<std::uint8_t>(level);
}

void AverageAcrossRowPortable(const std::uint32_t* columns, int bytes, const AcrossTaps& taps,
                              std::int32_t count, std::uint64_t total, std::uint8_t* out,
                              const std::uint8_t* upcoming, const std::uint8_t* upcoming_end) {
  const double inverse = 1.0 / static_cast<double>(2 * total);
  for (std::int32_t x = 0; x < count; ++x, out += bytes) {
    // Every second pixel moves the prefetch on by 128 bytes.
    if (x % 2 == 0) FetchAhead(upcoming, upcoming_end);
    std::uint64_t sum0 = 0, sum1 = 0, sum2 = 0;  // kept in registers
    // This is the pair's count, so padded taps add weight 0 times the values at offset 0.
    for (std::int32_t k = 0, n = TapCount(taps, x); k < n; ++k) {
      const std::size_t entry = TapEntry(taps, x, k);
      const std::uint64_t w = taps.weights[entry];
      const std::uint32_t* column = columns + taps.offsets[entry];
      sum0 += w * column[0];
      sum1 += w * column[1];
      sum2 += w * column[2];
    }
    out[0] = HalfUpQuotient(sum0, total, inverse);
    out[1] = HalfUpQuotient(sum1, total, inverse);
    out[2] = HalfUpQuotient(sum2, total, inverse);
    if (bytes == 4) out[3] = 0;
  }
}

}  // namespace

void SumRowsPortable(const std::uint8_t* const* in, const std::uint32_t* weights, std::int32_t rows,
                     std::int32_t count, std::uint32_t* out) {
  // The first row is stored rather than added, so out needs no zeroing beforehand; this requires
  // rows to be at least 1.
  for (std::int32_t i = 0; i < count; ++i) out[i] = weights[0] * in[0][i];
  for (std::int32_t k = 1; k < rows; ++k) {
    for (std::int32_t i = 0; i < count; ++i) out[i] += weights[k] * in[k][i];
  }
}

void FilterRowsPortable(const std::uint8_t* const* in, const double* weights, std::int32_t rows,
                        std::int32_t count, std::uint8_t* out) {
  for (std::int32_t i = 0; i < count; ++i) out[i] = FilterColumn(in, weights, rows, i);
}

void FilterRow4Portable(const std::uint8_t* in, const std::int32_t* firsts,
                        const std::int32_t* counts, const double* weights, std::int32_t count,
                        std::uint8_t* out) {
  // After pixel x, weights moves on by counts[x]. With counts {3, 2}, pixel 0 uses weights 0..2
  // and pixel 1 uses weights 3..4.
  for (std::int32_t x = 0; x < count; ++x, weights += counts[x - 1]) {
    double even[4] = {0, 0, 0, 0}, odd[4] = {0, 0, 0, 0};
    const std::uint8_t* p = in + std::int64_t{firsts[x]} * 4;
    std::int32_t k = 0;
    // With counts[x] = 5, taps 0 and 2 go to even and taps 1 and 3 go to odd, leaving tap 4 for
    // the loop below.
    for (; k + 1 < counts[x]; k += 2) {
      for (int b = 0; b < 4; ++b) {
        even[b] = even[b] + weights[k] * static_cast<double>(p[4 * k + b]);
        odd[b] = odd[b] + weights[k + 1] * static_cast<double>(p[4 * k + 4 + b]);
      }
    }
    // This runs only when counts[x] is odd, and its last tap is even.
    for (int b = 0; k < counts[x] && b < 4; ++b) {
      even[b] = even[b] + weights[k] * static_cast<double>(p[4 * k + b]);
    }
    for (int b = 0; b < 4; ++b) out[4 * x + b] = Level(even[b] + odd[b]);
  }
}

// A second row of column sums, if any, after the first.
void AverageAcrossPortable(const std::uint32_t* columns, int bytes, const AcrossTaps& taps,
                           std::int32_t count, std::uint64_t total, std::uint8_t* out,
                           const std::uint32_t* second_columns, std::uint8_t* second_out,
                           const std::uint8_t* upcoming, const std::uint8_t* upcoming_end) {
  AverageAcrossRowPortable(columns, bytes, taps, count, total, out, upcoming, upcoming_end);
  if (second_columns != nullptr) {
    // No prefetch is done here, because the upcoming range is spread over the first row only.
    AverageAcrossRowPortable(second_columns, bytes, taps, count, total, second_out, nullptr,
                             nullptr);
  }
}

AcrossTaps PairTaps(const std::int32_t* firsts, const std::int32_t* counts,
                    const std::uint32_t* overlaps, std::int32_t count, int bytes) {
  AcrossTaps taps;
  // The count is rounded up: 5 pixels make 3 pairs, the last of which has one pixel.
  const std::size_t pairs = static_cast<std::size_t>(count + 1) / 2;
  taps.taps.resize(pairs);
  taps.starts.resize(pairs);
  std::int32_t entries = 0;
  for (std::int32_t x = 0; x < count; x += 2) {
    const std::int32_t n = x + 1 < count ? std::max(counts[x], counts[x + 1]) : counts[x];
    taps.taps[static_cast<std::size_t>(x / 2)] = n;
    taps.starts[static_cast<std::size_t>(x / 2)] = entries;
    // For counts {2, 3, 1}, pair 0 gets n = 3, start 0 and 6 entries, and pair 1 gets n = 1 and
    // start 6, for 8 entries in all.
    entries += 2 * n;
  }
  // The zero fill is the padding, so taps that are never set keep offset 0 and weight 0.
  taps.offsets.assign(static_cast<std::size_t>(entries), 0);
  taps.weights.assign(static_cast<std::size_t>(entries), 0);
  for (std::int32_t x = 0; x < count; ++x) {
    for (std::int32_t k = 0; k < counts[x]; ++k) {
      const std::size_t entry = TapEntry(taps, x, k);
      // Offsets count values, not columns: first 4, k 1 and bytes 3 give 15.
      taps.offsets[entry] = (firsts[x] + k) * bytes;
      taps.weights[entry] = *overlaps++;
    }
  }
  return taps;
}

}  // namespace mirelight::resample

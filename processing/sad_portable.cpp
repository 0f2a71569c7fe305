/*
 * Sums each shift pair by pair with PairSad, row by row, needing no scratch and no particular
 * instruction set.
 */
#include "processing/sad_kernels.h"

namespace mirelight::sad {

void ShiftSumsPortable(const Pixel* rows, std::int32_t width, std::int64_t stride,
                       std::int32_t row_count, const ShiftRun* runs, std::int32_t run_count,
                       std::uint8_t* /*scratch*/) {
  for (std::int32_t r = 0; r < row_count; ++r) {
    const Pixel* row = rows + r * stride;
    for (const ShiftRun* run = runs; run < runs + run_count; ++run) {
      for (std::int32_t k = 0; k < run->count; ++k) {
        const std::int32_t shift = run->first + k;
        std::int64_t sum = 0;
        // x runs while x + shift < width: width 5 and shift 2 give x = 0, 1, 2.
        for (std::int32_t x = 0; x + shift < width; ++x) sum += PairSad(row[x], row[x + shift]);
        run->sums[k] += sum;
      }
    }
  }
}

}  // namespace mirelight::sad

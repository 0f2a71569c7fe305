// Internal to processing/: the rows of the difference image, one
// implementation per instruction set, all writing the same words.
#pragma once

#include <cstdint>

#include "processing/kernel_choice.h"
#include "processing/processing.h"

namespace mirelight::difference {

// out[x] = the per-channel absolute differences of in[x] and in[x + period],
// top bytes ignored and 0 in the result's, for x = 0 .. count - 1.
using Row = void (*)(const Pixel* in, std::int32_t period, std::int32_t count, Pixel* out);

// The row MakeDifferenceImage runs: the most capable supported one unless a
// test or benchmark chose another.
KernelChoice<Row>& Choice();

}  // namespace mirelight::difference

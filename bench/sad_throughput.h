// The processor's own one-core rate of the instruction that the period
// search's kernel is built on, on data that stays in the first-level cache
// and with nothing else in the way: a bound that the search's pairs per
// second stay below.
#pragma once

#include <cstdint>

#include "processing/kernel_choice.h"

namespace mirelight::bench {

// Runs `rounds` passes over a cache-resident row with the instruction of the
// search kernel for `isa` and returns the pixel pairs it compared, storing a
// checksum in *sink:
//   avx2    vpsadbw on words, 8 pairs an instruction. Each step loads six
//           aligned vectors, so that no load spans two cache lines, and sums
//           each of the first two against each of the other four, eight
//           accumulators: the loads and additions leave the instruction's
//           own rate as the limit.
//   avx512  vdbpsadbw of a register against a plane of channel bytes at 13
//           offsets two bytes apart, each result added to 16-bit lanes;
//           every instruction compares 128 channel pairs and 13 serve 24
//           shifts, so 24 * 64 / 3 pixel pairs count for 13 instructions.
// 0 for the other kernels, which are given no bound.
double SearchBoundPairs(Isa isa, std::int64_t rounds, std::uint64_t* sink);

// The instruction SearchBoundPairs runs for `isa`: "vpsadbw", "vdbpsadbw" or
// "none".
const char* SearchBoundInstruction(Isa isa);

}  // namespace mirelight::bench

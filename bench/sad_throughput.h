// The processor's own sum-of-absolute-differences throughput on one core:
// vpsadbw of a register against words that stay in the first-level cache,
// with enough independent 64-bit accumulators that nothing but the
// instruction's own rate and the loads limit it. The yardstick for the
// period search's kernels.
#pragma once

#include <cstdint>

namespace mirelight::bench {

// Runs `rounds` passes over a cache-resident row with the widest sum
// instruction the processor has; returns the pixel pairs compared (16 per
// 512-bit instruction) and stores a checksum in *sink. 0 when the processor
// has none of AVX-512BW, AVX2.
double SadThroughputPairs(std::int64_t rounds, std::uint64_t* sink);

// Name of the instruction set SadThroughputPairs used.
const char* SadThroughputPath();

// The same for the 512-bit kernel's own instruction: vdbpsadbw of a register
// against a cache-resident plane of channel bytes at 13 offsets two bytes
// apart, each result added to 16-bit lanes; every instruction compares 128
// channel pairs and 13 serve 24 shifts, so the pixel pairs counted are
// 24 * 64 / 3 per 13 instructions. 0 without AVX-512BW.
double DoubleBlockThroughputPairs(std::int64_t rounds, std::uint64_t* sink);

}  // namespace mirelight::bench

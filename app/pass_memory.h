// The memory a pass over a source picture holds, counted from its stages'
// buffers: the model that start-up hands to the file loader's gate
// (SetPassMemoryModel, image_store.h), so that a picture whose pass the
// process cannot hold is refused before its bitmap is made.
#pragma once

#include <cstdint>

namespace mirelight {

// What a pass must leave of the memory available: room for what it holds
// besides its picture-sized blocks (its windows, the libraries' buffers: a few
// MiB) and for the rest of the machine, so that the pass pushes nothing into
// swap.
inline constexpr std::int64_t kPassMemoryMargin = std::int64_t{256} << 20;

// Bytes a pass over a source image loaded as a width x height bitmap of
// `bits_per_pixel` holds at its peak: the bitmap and, beside it, the
// difference stage's two pixel buffers (the source's and the revealed
// image's); the revealed bitmap comes only after the source's buffer is
// freed. 0 for a size the store cannot hold or an unsupported depth.
std::int64_t PassPeakBytes(std::int32_t width, std::int32_t height, std::int32_t bits_per_pixel);

// The model the program gives the gate: PassPeakBytes plus kPassMemoryMargin
// (0 where PassPeakBytes is 0).
std::int64_t PassMemoryNeed(std::int32_t width, std::int32_t height, std::int32_t bits_per_pixel);

}  // namespace mirelight

// TIFF's rules, beside its decoder (tiff.cpp), which hands the structure's
// walk to libtiff: the signature libtiff is asked to open, the compressions
// the decoder refuses and the most libtiff may allocate at once.
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelight::platform {

// Whether `data` starts as a classic or a big TIFF does: the byte order ("II"
// little-endian, "MM" big-endian), then 42 or 43 in that order. libtiff opens
// nothing else, so no other file is handed to it.
bool StartsWithTiffSignature(const std::uint8_t* data, std::size_t size);

// Compressions the decoder refuses: old-style JPEG, whose files each encoder
// laid out its own way, and the old code for Deflate.
inline constexpr std::uint16_t kTiffOldJpeg = 6;
inline constexpr std::uint16_t kTiffOldDeflate = 32946;

// The largest single allocation libtiff may make for one file (strip and
// tile buffers, tag arrays): one uncompressed strip of the largest 8-bit
// grey picture the image store holds (32767 x 16383 bytes, just under 512
// MiB). The RGBA raster itself is the image's own memory.
inline constexpr std::int64_t kMaxTiffAllocation = std::int64_t{512} << 20;

}  // namespace mirelight::platform

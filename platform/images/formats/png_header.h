// PNG's rules, beside its decoder (png.cpp): the signature, the header
// chunk's fields, how many stored bytes its rows take, and the limits the
// decoder sets libpng.
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelight::platform {

// The eight bytes every PNG starts with, for every reader that looks for one.
inline constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Whether `data` starts with kPngSignature.
bool StartsWithPngSignature(const std::uint8_t* data, std::size_t size);

// Deflate's greatest compression, 1032 to 1 (a 258-byte match in two bits):
// no stream inflates to more than that many times its bytes, so a PNG's rows
// take at least 1/1032 of their stored bytes in the file.
inline constexpr std::uint64_t kDeflateMostInflation = 1032;

// Ancillary chunks the decoder keeps at most, and the largest one it reads
// into memory: libpng's own defaults (its PNG_USER_CHUNK_CACHE_MAX of 1000
// and PNG_USER_CHUNK_MALLOC_MAX of 8,000,000 bytes, here rounded up to
// 8 MiB), set on every read so that a library built without them holds the
// same. No picture needs more; a file of millions of small text chunks
// otherwise keeps them all.
inline constexpr std::uint32_t kMaxPngCachedChunks = 1000;
inline constexpr std::size_t kMaxPngChunkBytes = std::size_t{8} << 20;

// The picture a PNG's header chunk announces.
struct PngHeader {
  std::int64_t width = 0;
  std::int64_t height = 0;
  int bit_depth = 0;
  int colour_type = 0;
};

// The header chunk of a PNG file (`data` starts at its signature): false when
// the bytes are too few to hold it or the first chunk is not IHDR.
bool ReadPngHeader(const std::uint8_t* data, std::size_t size, PngHeader* header);

// The bits of one pixel as stored: the depth of each sample times the
// samples of the colour type.
std::int64_t PngBitsPerPixel(const PngHeader& header);

// The bytes the rows of `header`'s picture take inflated, a filter byte
// before each (the interlace passes aside).
std::uint64_t PngStoredRowBytes(const PngHeader& header);

}  // namespace mirelight::platform

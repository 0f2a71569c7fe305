// Helpers shared by the library decoders. Every size a file announces is
// checked here, in 64 bits, before anything is allocated for it.
#pragma once

#include <cstdint>
#include <cstdio>

namespace mirelight::platform {

// The image store keeps sides as signed 16-bit values.
inline constexpr std::int64_t kMaxImageSide = 32767;

// Largest file that a decoder reads whole into memory.
inline constexpr std::int64_t kMaxFileBytes = std::int64_t{256} << 20;

// True when a width x height image fits the store and its 32-bit pixel
// buffer stays below 2^31 bytes.
inline bool ImageSizeAllowed(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height * 4 < (std::int64_t{1} << 31);
}

// A file's bytes, read whole into memory. Owns `data` (free with
// FreeFileBytes).
struct FileBytes {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// Reads `file` from its start to its end. False (nothing held) when the file
// cannot be read, is empty or is larger than kMaxFileBytes.
bool ReadFileBytes(std::FILE* file, FileBytes* out);
void FreeFileBytes(FileBytes* bytes);

}  // namespace mirelight::platform

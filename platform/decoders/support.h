// Helpers shared by the library decoders. Every size a file announces goes
// through ImageSizeAllowed (image_store.h) before anything is allocated.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/image_store.h"

namespace mirelight::platform {

// Largest file that a decoder reads whole into memory.
inline constexpr std::int64_t kMaxFileBytes = std::int64_t{256} << 20;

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

// The byte reader shared by the library decoders. Every size a file announces goes
// through ImageSizeAllowed (bitmap.h) before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bitmap.h"

namespace mirelight::platform {

// A reading position in a file's bytes, for the libraries that pull their
// input through callbacks.
struct ByteReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t offset;

  // Copies up to `count` bytes to `out` and moves past them; returns how many.
  std::size_t Read(void* out, std::size_t count);
};

}  // namespace mirelight::platform

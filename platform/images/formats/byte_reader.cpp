/*
 * Copies bytes from a moving offset, clamping each read to the bytes left, so a read near the end
 * returns fewer.
 */
#include "platform/images/formats/byte_reader.h"

#include <cstring>

namespace mirelight::platform {

std::size_t ByteReader::Read(void* out, std::size_t count) {
  const std::size_t left = size - offset;
  const std::size_t n = count < left ? count : left;
  if (n > 0) std::memcpy(out, data + offset, n);
  offset += n;
  return n;
}

}  // namespace mirelight::platform

/*
 * Reads a whole open file into a malloc'd buffer that the FileBytes then owns until FreeFileBytes
 * releases it.
 */
#include "platform/decoders/support.h"

#include <cstdlib>

namespace mirelight::platform {

bool ReadFileBytes(std::FILE* file, FileBytes* out) {
  *out = {};
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file);
  // Both ftell's -1 on failure and an empty file fall under end <= 0.
  if (end <= 0 || end > kMaxFileBytes || std::fseek(file, 0, SEEK_SET) != 0) return false;
  const auto size = static_cast<std::size_t>(end);
  auto* data = static_cast<std::uint8_t*>(std::malloc(size));
  if (data == nullptr) return false;
  if (std::fread(data, 1, size, file) != size) {
    std::free(data);
    return false;
  }
  out->data = data;
  out->size = size;
  return true;
}

void FreeFileBytes(FileBytes* bytes) {
  std::free(bytes->data);
  *bytes = {};
}

}  // namespace mirelight::platform

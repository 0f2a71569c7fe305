/*
 * Reports what exists under a path from one stat call: the byte size, or a negative code for
 * nothing or a directory.
 */
#include <sys/stat.h>

#include "platform/image_store.h"

namespace mirelight::platform {

std::int64_t FileSizeQuery(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  struct stat info {};
  // Any failed stat, not only a missing file, reads as nothing.
  if (stat(path, &info) != 0) return -1;
  if (S_ISDIR(info.st_mode)) return -2;
  return static_cast<std::int64_t>(info.st_size);
}

}  // namespace mirelight::platform

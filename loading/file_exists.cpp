#include "loading/loading.h"
#include "platform/files.h"

namespace mirelight {

int FileExists(const char* path) {
  // Only "nothing there" counts as missing: a directory (-2) passes, and the
  // loaders then fail to open it as a file.
  return platform::FileSizeQuery(path) == -1 ? 0 : 1;
}

}  // namespace mirelight

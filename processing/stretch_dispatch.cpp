#include <atomic>

#include "processing/stretch_kernels.h"

namespace mirelight::stretch {

bool Supported(Path path) {
  switch (path) {
    case Path::kPortable:
      return true;
#if defined(__x86_64__)
    case Path::kAvx2:
      return __builtin_cpu_supports("avx2");
#else
    default:
      return false;
#endif
  }
  return false;
}

Remap Kernel(Path path) {
  if (!Supported(path)) return nullptr;
  switch (path) {
    case Path::kPortable:
      return RemapPortable;
#if defined(__x86_64__)
    case Path::kAvx2:
      return RemapAvx2;
#else
    default:
      return nullptr;
#endif
  }
  return nullptr;
}

namespace {

Path BestPath() {
  return Supported(Path::kAvx2) ? Path::kAvx2 : Path::kPortable;
}

// Chosen once, on first use; SetStretchPath replaces it.
std::atomic<Path>& Active() {
  static std::atomic<Path> active{BestPath()};
  return active;
}

}  // namespace

Path ActivePath() {
  return Active().load(std::memory_order_relaxed);
}

bool SetStretchPath(Path path) {
  if (!Supported(path)) return false;
  Active().store(path, std::memory_order_relaxed);
  return true;
}

}  // namespace mirelight::stretch

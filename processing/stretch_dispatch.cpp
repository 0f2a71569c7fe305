#include "processing/path_choice.h"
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

PathChoice<Path>& Choice() {
  static PathChoice<Path> choice{BestPath()};
  return choice;
}

}  // namespace

Path ActivePath() {
  return Choice().Active();
}

bool SetStretchPath(Path path) {
  return Choice().Choose(path, Supported(path));
}

}  // namespace mirelight::stretch

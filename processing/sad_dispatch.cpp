#include "processing/path_choice.h"
#include "processing/sad_kernels.h"

namespace mirelight::sad {

bool Supported(Path path) {
  switch (path) {
    case Path::kPortable:
      return true;
#if defined(__x86_64__)
    case Path::kSse2:
      return __builtin_cpu_supports("sse2");
    case Path::kAvx2:
      return __builtin_cpu_supports("avx2");
    case Path::kAvx512:
      return __builtin_cpu_supports("avx512bw");
#else
    default:
      return false;
#endif
  }
  return false;
}

ShiftSums Kernel(Path path) {
  if (!Supported(path)) return nullptr;
  switch (path) {
    case Path::kPortable:
      return ShiftSumsPortable;
#if defined(__x86_64__)
    case Path::kSse2:
      return ShiftSumsSse2;
    case Path::kAvx2:
      return ShiftSumsAvx2;
    case Path::kAvx512:
      return ShiftSumsAvx512;
#else
    default:
      return nullptr;
#endif
  }
  return nullptr;
}

namespace {

Path BestPath() {
  for (Path path : {Path::kAvx512, Path::kAvx2, Path::kSse2}) {
    if (Supported(path)) return path;
  }
  return Path::kPortable;
}

PathChoice<Path>& Choice() {
  static PathChoice<Path> choice{BestPath()};
  return choice;
}

}  // namespace

Path ActivePath() {
  return Choice().Active();
}

bool SetSadPath(Path path) {
  return Choice().Choose(path, Supported(path));
}

}  // namespace mirelight::sad

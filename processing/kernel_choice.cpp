/*
 * Answers KernelChoice's questions about instruction sets: whether this processor runs one, and
 * its printable name.
 */
#include "processing/kernel_choice.h"

namespace mirelight {

bool IsaSupported(Isa isa) {
  switch (isa) {
    case Isa::kPortable:
      return true;
#if defined(__x86_64__)
    case Isa::kSse2:
      return __builtin_cpu_supports("sse2");
    case Isa::kSsse3:
      return __builtin_cpu_supports("ssse3");
    case Isa::kAvx2:
      return __builtin_cpu_supports("avx2");
    // AVX2 and all three AVX-512 subsets must be present for kAvx512 to count as supported.
    case Isa::kAvx512:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
#else
    // Builds for other than x86-64 run only the portable versions.
    default:
      return false;
#endif
  }
  return false;
}

const char* IsaName(Isa isa) {
  switch (isa) {
    case Isa::kPortable:
      return "portable";
    case Isa::kSse2:
      return "sse2";
    case Isa::kSsse3:
      return "ssse3";
    case Isa::kAvx2:
      return "avx2";
    case Isa::kAvx512:
      return "avx512";
  }
  return "?";
}

}  // namespace mirelight

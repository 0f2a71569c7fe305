/*
 * Offers StretchLevels a choice among the remap kernels built in: the portable one, plus AVX2 on
 * x86-64 builds.
 */
#include "processing/stretch_kernels.h"

namespace mirelight::stretch {

namespace {

constexpr KernelVersion<Remap> kVersions[] = {
    {Isa::kPortable, RemapPortable},
#if defined(__x86_64__)
    {Isa::kAvx2, RemapAvx2},
#endif
};

}  // namespace

KernelChoice<Remap>& Choice() {
  return ChoiceAmong<kVersions>();
}

}  // namespace mirelight::stretch

#include "processing/stretch_kernels.h"

namespace mirelight::stretch {

KernelChoice<Remap>& Choice() {
  static constexpr KernelVersion<Remap> kVersions[] = {
    {Isa::kPortable, RemapPortable},
#if defined(__x86_64__)
    {Isa::kAvx2, RemapAvx2},
#endif
  };
  static KernelChoice<Remap> choice{kVersions};
  return choice;
}

}  // namespace mirelight::stretch

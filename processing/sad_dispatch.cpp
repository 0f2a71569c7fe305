#include "processing/sad_kernels.h"

namespace mirelight::sad {

KernelChoice<ShiftSums>& Choice() {
  static constexpr KernelVersion<ShiftSums> kVersions[] = {
    {Isa::kPortable, ShiftSumsPortable},
#if defined(__x86_64__)
    {Isa::kSse2, ShiftSumsSse2},
    {Isa::kAvx2, ShiftSumsAvx2},
    {Isa::kAvx512, ShiftSumsAvx512},
#endif
  };
  static KernelChoice<ShiftSums> choice{kVersions};
  return choice;
}

}  // namespace mirelight::sad

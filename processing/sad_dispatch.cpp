/*
 * Lists one ShiftSums kernel per instruction set, the x86-64 ones only on that platform, and
 * Choice hands the table to ChoiceAmong for its KernelChoice.
 */
#include "processing/sad_kernels.h"

namespace mirelight::sad {

namespace {

constexpr KernelVersion<ShiftSums> kVersions[] = {
    {Isa::kPortable, ShiftSumsPortable},
#if defined(__x86_64__)
    {Isa::kSse2, ShiftSumsSse2},
    {Isa::kAvx2, ShiftSumsAvx2},
    {Isa::kAvx512, ShiftSumsAvx512},
#endif
};

}  // namespace

KernelChoice<ShiftSums>& Choice() {
  return ChoiceAmong<kVersions>();
}

}  // namespace mirelight::sad

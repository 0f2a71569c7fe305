/*
 * Routes each public row kernel to one version of it. Each instruction set has a Kernels table of
 * function pointers, kVersions lists the tables with their Isa, and Choice() returns the chooser
 * built over that list. Every wrapper asks it for the active table at each call and forwards its
 * arguments unchanged.
 */
#include "processing/resample_kernels.h"

namespace mirelight::resample {

namespace {

// Filled by position, so the entries must follow the field order of Kernels: sum_rows,
// filter_rows, filter4, average_across.
constexpr Kernels kPortable = {SumRowsPortable, FilterRowsPortable, FilterRow4Portable,
                               AverageAcrossPortable};
#if defined(__x86_64__)
constexpr Kernels kAvx2 = {SumRowsAvx2, FilterRowsAvx2, FilterRow4Avx2, AverageAcrossAvx2};
constexpr Kernels kAvx512 = {SumRowsAvx512, FilterRowsAvx512, FilterRow4Avx512,
                             AverageAcrossAvx512};
#endif

// The portable entry comes first, and it is the only entry when not compiling for x86-64.
constexpr KernelVersion<Kernels> kVersions[] = {
    {Isa::kPortable, kPortable},
#if defined(__x86_64__)
    {Isa::kAvx2, kAvx2},
    {Isa::kAvx512, kAvx512},
#endif
};

}  // namespace

KernelChoice<Kernels>& Choice() {
  return ChoiceAmong<kVersions>();
}

void SumRows(const std::uint8_t* const* in, const std::uint32_t* weights, std::int32_t rows,
             std::int32_t count, std::uint32_t* out) {
  // The active table is looked up at each call rather than kept here, so a new choice applies from
  // the next call on.
  Choice().Active().sum_rows(in, weights, rows, count, out);
}

void FilterRows(const std::uint8_t* const* in, const double* weights, std::int32_t rows,
                std::int32_t count, std::uint8_t* out) {
  Choice().Active().filter_rows(in, weights, rows, count, out);
}

void FilterRow4(const std::uint8_t* in, const std::int32_t* firsts, const std::int32_t* counts,
                const double* weights, std::int32_t count, std::uint8_t* out) {
  Choice().Active().filter4(in, firsts, counts, weights, count, out);
}

void AverageAcross(const std::uint32_t* columns, int bytes, const AcrossTaps& taps,
                   std::int32_t count, std::uint64_t total, std::uint8_t* out,
                   const std::uint32_t* second_columns, std::uint8_t* second_out,
                   const std::uint8_t* upcoming, const std::uint8_t* upcoming_end) {
  Choice().Active().average_across(columns, bytes, taps, count, total, out, second_columns,
                                   second_out, upcoming, upcoming_end);
}

}  // namespace mirelight::resample

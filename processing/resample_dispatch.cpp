#include "processing/resample_kernels.h"

namespace mirelight::resample {

namespace {

// The accumulations gain little from SSSE3 alone and keep their plain loops
// there, so that one choice of version serves the pixel transfer's kernels
// and these alike.
constexpr Kernels kPortable = {SumRowsPortable, FilterRowsPortable, FilterRow4Portable,
                               AverageAcrossPortable};
#if defined(__x86_64__)
constexpr Kernels kAvx2 = {SumRowsAvx2, FilterRowsAvx2, FilterRow4Avx2, AverageAcrossAvx2};
constexpr Kernels kAvx512 = {SumRowsAvx512, FilterRowsAvx512, FilterRow4Avx512,
                             AverageAcrossAvx512};
#endif

KernelChoice<Kernels>& Choice() {
  static constexpr KernelVersion<Kernels> kVersions[] = {
    {Isa::kPortable, kPortable},
#if defined(__x86_64__)
    {Isa::kSsse3, kPortable},
    {Isa::kAvx2, kAvx2},
    {Isa::kAvx512, kAvx512},
#endif
  };
  static KernelChoice<Kernels> choice{kVersions};
  return choice;
}

const Kernels& Use() {
  return Choice().Active();
}

}  // namespace

Isa ActiveIsa() {
  return Choice().ActiveIsa();
}

bool UseIsa(Isa isa) {
  return Choice().Use(isa);
}

void SumRows(const std::uint8_t* const* in, const std::uint32_t* weights, std::int32_t rows,
             std::int32_t count, std::uint32_t* out) {
  Use().sum_rows(in, weights, rows, count, out);
}

void FilterRows(const std::uint8_t* const* in, const double* weights, std::int32_t rows,
                std::int32_t count, std::uint8_t* out) {
  Use().filter_rows(in, weights, rows, count, out);
}

void FilterRow4(const std::uint8_t* in, const std::int32_t* firsts, const std::int32_t* counts,
                const double* weights, std::int32_t count, std::uint8_t* out) {
  Use().filter4(in, firsts, counts, weights, count, out);
}

void AverageAcross(const std::uint32_t* columns, int bytes, const AcrossTaps& taps,
                   std::int32_t count, std::uint64_t total, std::uint8_t* out,
                   const std::uint32_t* second_columns, std::uint8_t* second_out,
                   const std::uint8_t* upcoming, const std::uint8_t* upcoming_end) {
  Use().average_across(columns, bytes, taps, count, total, out, second_columns, second_out,
                       upcoming, upcoming_end);
}

}  // namespace mirelight::resample

// The version a kernel family runs, on a family of made-up kernels.
#include "processing/kernel_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace mirelight {
namespace {

int Portable() {
  return 0;
}
int Sse2() {
  return 1;
}
int Avx512() {
  return 2;
}

using Kernel = int (*)();
constexpr KernelVersion<Kernel> kVersions[] = {
    {Isa::kPortable, Portable}, {Isa::kSse2, Sse2}, {Isa::kAvx512, Avx512}};

TEST(KernelChoice, RunsTheMostCapableSupportedVersion) {
  KernelChoice<Kernel> choice{kVersions};
  const Isa best = IsaSupported(Isa::kAvx512) ? Isa::kAvx512
                   : IsaSupported(Isa::kSse2) ? Isa::kSse2
                                              : Isa::kPortable;
  EXPECT_EQ(choice.ActiveIsa(), best);
  EXPECT_EQ(choice.Active(), *choice.Version(best));
}

TEST(KernelChoice, UsesOnlyVersionsThatExistAndRun) {
  KernelChoice<Kernel> choice{kVersions};
  const Isa before = choice.ActiveIsa();
  for (Isa isa : {Isa::kSsse3, Isa::kAvx2}) {  // no version in the family
    EXPECT_EQ(choice.Version(isa), nullptr) << IsaName(isa);
    EXPECT_FALSE(choice.Use(isa)) << IsaName(isa);
    EXPECT_EQ(choice.ActiveIsa(), before);
  }
  const struct {
    Isa isa;
    int kernel;
  } listed[] = {{Isa::kPortable, 0}, {Isa::kSse2, 1}, {Isa::kAvx512, 2}};
  for (const auto& v : listed) {
    ASSERT_EQ(choice.Use(v.isa), IsaSupported(v.isa)) << IsaName(v.isa);
    if (!IsaSupported(v.isa)) {
      EXPECT_EQ(choice.Version(v.isa), nullptr) << IsaName(v.isa);
      continue;
    }
    EXPECT_EQ(choice.ActiveIsa(), v.isa);
    EXPECT_EQ(choice.Active()(), v.kernel);
    EXPECT_EQ((*choice.Version(v.isa))(), v.kernel);
  }
  EXPECT_TRUE(IsaSupported(Isa::kPortable));
}

// Every path test runs the versions IsaSupported admits: it must admit every
// instruction set the processor has, under Wine as on Linux. The sets the
// operating system reports come in MIRELIGHT_PROCESSOR_ISAS
// (tests/support/with_processor_isas.sh, registered as
// processing.every_path_of_this_processor).
TEST(KernelChoice, AdmitsEveryInstructionSetTheProcessorHas) {
  const char* reported = std::getenv("MIRELIGHT_PROCESSOR_ISAS");
  if (reported == nullptr) GTEST_SKIP() << "run through tests/support/with_processor_isas.sh";
  std::string admitted;
  for (Isa isa : kEveryIsa) {
    if (!IsaSupported(isa)) continue;
    if (!admitted.empty()) admitted += ' ';
    admitted += IsaName(isa);
  }
  EXPECT_EQ(admitted, reported);
}

}  // namespace
}  // namespace mirelight

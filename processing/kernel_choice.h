// The one way a family of kernels picks its version: each family lists a
// version per instruction set it has code for, and runs the most capable one
// this processor supports, chosen on first use. Tests and benchmarks may make
// any supported version the active one, to run every version and compare.
//
// Threads: any thread may read or replace the choice (one relaxed atomic); a
// replacement is not meant to race with a running computation.
#pragma once

#include <atomic>
#include <cstddef>

namespace mirelight {

// The instruction sets kernels have versions for, least capable first.
// kAvx512 stands for the F, BW and VL subsets together.
enum class Isa { kPortable, kSse2, kSsse3, kAvx2, kAvx512 };

inline constexpr Isa kEveryIsa[] = {Isa::kPortable, Isa::kSse2, Isa::kSsse3, Isa::kAvx2,
                                    Isa::kAvx512};

// Whether this build and this processor run `isa` (kPortable always).
bool IsaSupported(Isa isa);

// "portable", "sse2", "ssse3", "avx2" or "avx512".
const char* IsaName(Isa isa);

template <typename Kernel>
struct KernelVersion {
  Isa isa;
  Kernel kernel;
};

// `Kernel` is a function pointer or a record of them.
template <typename Kernel>
class KernelChoice {
 public:
  // `versions` (a static table) starts with the portable version and goes on
  // in order of capability.
  template <std::size_t N>
  explicit KernelChoice(const KernelVersion<Kernel> (&versions)[N])
      : versions_(versions), count_(static_cast<int>(N)), active_(Best()) {}

  // The version in use: the most capable supported one unless Use chose another.
  const Kernel& Active() const { return versions_[active_.load(std::memory_order_relaxed)].kernel; }
  Isa ActiveIsa() const { return versions_[active_.load(std::memory_order_relaxed)].isa; }

  // The version for `isa`; null when the family has none or the processor
  // cannot run it.
  const Kernel* Version(Isa isa) const {
    const int i = IndexOf(isa);
    return i < 0 ? nullptr : &versions_[i].kernel;
  }

  // Makes the version for `isa` the active one; false, changing nothing, when
  // Version(isa) is null.
  bool Use(Isa isa) {
    const int i = IndexOf(isa);
    if (i >= 0) active_.store(i, std::memory_order_relaxed);
    return i >= 0;
  }

 private:
  int IndexOf(Isa isa) const {
    for (int i = 0; i < count_; ++i) {
      if (versions_[i].isa == isa) return IsaSupported(isa) ? i : -1;
    }
    return -1;
  }

  int Best() const {
    int best = 0;
    for (int i = 1; i < count_; ++i) {
      if (IsaSupported(versions_[i].isa)) best = i;
    }
    return best;
  }

  const KernelVersion<Kernel>* versions_;
  int count_;
  std::atomic<int> active_;
};

// The one choice over a family's table `versions` (a constexpr array of
// KernelVersion at namespace scope), made on first use: a family's Choice()
// is `return ChoiceAmong<kVersions>();`.
template <const auto& versions>
auto& ChoiceAmong() {
  static KernelChoice choice{versions};
  return choice;
}

}  // namespace mirelight

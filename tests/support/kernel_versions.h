// Running a test over every version of a kernel family that this processor
// runs.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "processing/kernel_choice.h"

namespace mirelight::testing {

// The instruction sets `choice` has a runnable version for, least capable
// (the portable one) first.
template <typename Kernel>
std::vector<Isa> RunnableIsas(const KernelChoice<Kernel>& choice) {
  std::vector<Isa> isas;
  for (Isa isa : kEveryIsa) {
    if (choice.Version(isa) != nullptr) isas.push_back(isa);
  }
  return isas;
}

// Puts back, when it goes out of scope, the version that was active when it
// was made.
template <typename Kernel>
class KeepActiveVersion {
 public:
  explicit KeepActiveVersion(KernelChoice<Kernel>& choice)
      : choice_(choice), saved_(choice.ActiveIsa()) {}
  ~KeepActiveVersion() { choice_.Use(saved_); }
  KeepActiveVersion(const KeepActiveVersion&) = delete;
  KeepActiveVersion& operator=(const KeepActiveVersion&) = delete;

 private:
  KernelChoice<Kernel>& choice_;
  Isa saved_;
};

// Runs `body` once with each version of `choice` that this processor runs as
// the active one, each under a trace of its name, then puts back the version
// that was active.
template <typename Kernel, typename Body>
void ForEachVersion(KernelChoice<Kernel>& choice, Body body) {
  KeepActiveVersion<Kernel> keep(choice);
  for (Isa isa : RunnableIsas(choice)) {
    ASSERT_TRUE(choice.Use(isa));
    SCOPED_TRACE(IsaName(isa));
    body();
  }
}

}  // namespace mirelight::testing

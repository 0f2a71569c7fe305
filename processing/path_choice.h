// The processor path a family of kernels runs on: the best supported one,
// chosen on first use, which tests and benchmarks may replace to run every
// path and compare.
//
// Threads: any thread may read or replace the choice (relaxed atomics); a
// replacement is not meant to race with a running computation.
#pragma once

#include <atomic>

namespace mirelight {

template <typename Path>
class PathChoice {
 public:
  explicit PathChoice(Path best) : active_(best) {}

  Path Active() const { return active_.load(std::memory_order_relaxed); }

  // Makes `path` the active one if it is `supported`; returns `supported`.
  bool Choose(Path path, bool supported) {
    if (supported) active_.store(path, std::memory_order_relaxed);
    return supported;
  }

 private:
  std::atomic<Path> active_;
};

}  // namespace mirelight

// Waiting in tests for what another thread or program does.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace mirelight::testing {

// Polls `condition` every 20 ms until it holds or `seconds` have passed.
// The bound only ends a wait that fails, so it is far above what the wait
// takes even for a sanitizer build on a loaded machine.
inline bool WaitFor(const std::function<bool()>& condition, double seconds = 60.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace mirelight::testing

// How much memory the machine can give the program now, for the loaders'
// check that a picture's pass fits before its bitmap is made. The system's
// own query sits behind SystemAvailableMemoryBytes, one file per system
// (available_memory_linux.cpp, available_memory_win32.cpp), picked by the
// build.
//
// Threads: any.
#pragma once

#include <cstdint>

namespace mirelight {

// Bytes the system can hand out now without swapping: the kernel's
// MemAvailable estimate on Linux, the available physical memory on Windows;
// -1 when the system does not say.
std::int64_t SystemAvailableMemoryBytes();

// The figure the checks use: the system's, or a test's override.
std::int64_t AvailableMemoryBytes();

// For tests: while alive, AvailableMemoryBytes answers `bytes` on every
// thread, whatever the machine holds.
class AvailableMemoryOverride {
 public:
  explicit AvailableMemoryOverride(std::int64_t bytes);
  ~AvailableMemoryOverride();
  AvailableMemoryOverride(const AvailableMemoryOverride&) = delete;
  AvailableMemoryOverride& operator=(const AvailableMemoryOverride&) = delete;

 private:
  std::int64_t previous_;
};

}  // namespace mirelight

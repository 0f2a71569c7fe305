// How much memory the program may still take now, for the loaders' check
// that a picture's pass fits before its bitmap is made. The system's own
// query sits behind SystemAvailableMemoryBytes, one file per system
// (available_memory_linux.cpp, available_memory_win32.cpp), picked by the
// build; what it makes of the system's answers is in headroom.h.
//
// Threads: any.
#pragma once

#include <cstdint>

namespace mirelight {

// Bytes the process may still take now without swapping and within its
// limits: LinuxHeadroomBytes or WindowsHeadroomBytes (headroom.h) over what
// the system says; -1 when it says nothing.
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

/*
 * Reads the available physical memory from GlobalMemoryStatusEx, or -1 when the call fails.
 */
#include "processing/available_memory.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>

namespace mirelight {

std::int64_t SystemAvailableMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return -1;
  // Clamped so the unsigned count never turns negative.
  return status.ullAvailPhys > std::uint64_t{INT64_MAX}
             ? INT64_MAX
             : static_cast<std::int64_t>(status.ullAvailPhys);
}

}  // namespace mirelight

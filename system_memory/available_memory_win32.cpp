/*
 * Gathers Windows' figures for the process (available physical memory and commit, its job's memory
 * limits, its own private commit) and hands them to WindowsHeadroomBytes. A query that fails
 * leaves its figures at -1, so they do not count.
 */
#include "system_memory/available_memory.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdint>

#include "system_memory/headroom.h"

namespace mirelight {

namespace {

// Clamps an unsigned count to the signed range, so a value above INT64_MAX becomes INT64_MAX
// rather than a negative number, which would read as no figure.
std::int64_t Bytes(std::uint64_t bytes) {
  return bytes > std::uint64_t{INT64_MAX} ? INT64_MAX : static_cast<std::int64_t>(bytes);
}

// The limits of the job the process runs in, if any.
void ReadJobLimits(WindowsMemoryFigures& figures) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
  // A null handle asks about the job of the calling process.
  if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job,
                                 nullptr)) {
    return;  // not in a job
  }
  const DWORD flags = job.BasicLimitInformation.LimitFlags;
  if (flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY)
    figures.process_limit = Bytes(job.ProcessMemoryLimit);
  if (flags & JOB_OBJECT_LIMIT_JOB_MEMORY) figures.job_limit = Bytes(job.JobMemoryLimit);
}

}  // namespace

std::int64_t SystemAvailableMemoryBytes() {
  WindowsMemoryFigures figures;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status)) {
    figures.available_physical = Bytes(status.ullAvailPhys);
    figures.available_commit = Bytes(status.ullAvailPageFile);
  }
  ReadJobLimits(figures);
  // The extended counters are requested to get PrivateUsage, the process's commit; the call takes
  // them through the base type's pointer.
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(),
                           reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters)) {
    figures.process_commit = Bytes(counters.PrivateUsage);
  }
  return WindowsHeadroomBytes(figures);
}

}  // namespace mirelight

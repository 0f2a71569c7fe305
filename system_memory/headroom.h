// The memory a process may still take, worked out from what the system says
// of it. Pure arithmetic over text and numbers: the system's own files and
// calls are read by available_memory_linux.cpp and available_memory_win32.cpp,
// so that tests give these functions any contents they like.
//
// Threads: any; nothing here keeps state.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace mirelight {

// The text of the file at `path`, or nothing when it cannot be read.
using TextFileReader = std::function<std::optional<std::string>(const std::string& path)>;

// A process's soft limits on its address space and on its data, in bytes;
// -1 for no limit.
struct ProcessLimits {
  std::int64_t address_space = -1;
  std::int64_t data = -1;
};

// On Linux, the least of:
//  - MemAvailable in /proc/meminfo;
//  - each limit less what the process holds of it (VmSize and VmData in
//    /proc/self/status);
//  - for the process's own cgroup and every one above it, whose limits bind
//    too, the limit less the usage: memory.max less memory.current under
//    /sys/fs/cgroup (version 2, the "0::" line of /proc/self/cgroup), or
//    memory.limit_in_bytes less memory.usage_in_bytes under
//    /sys/fs/cgroup/memory (version 1, the line that names the memory
//    controller). The usage counts the page cache, which the kernel takes
//    back before it refuses memory: its inactive part (inactive_file, or
//    total_inactive_file, in memory.stat) is left out of it.
// A figure that is missing, "max" or not a plain number does not count;
// usage above a limit leaves 0. -1 when no figure counts.
std::int64_t LinuxHeadroomBytes(const TextFileReader& read, ProcessLimits limits);

// What Windows says of the memory a process may take, in bytes; -1 for a
// figure it does not give.
struct WindowsMemoryFigures {
  std::int64_t available_physical = -1;
  std::int64_t available_commit = -1;  // what the process may still commit
  std::int64_t process_limit = -1;     // its job's limit on each process
  std::int64_t job_limit = -1;         // its job's limit on all its processes
  std::int64_t process_commit = -1;    // what the process has committed
};

// On Windows, the least of the available physical memory, the commit the
// process may still make, and each of its job's limits less what the process
// has committed (the job's other processes are not counted: the system gives
// no figure of a job's commit at this moment). -1 when no figure counts.
std::int64_t WindowsHeadroomBytes(const WindowsMemoryFigures& figures);

}  // namespace mirelight

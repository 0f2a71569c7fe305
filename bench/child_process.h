// What the benchmarks need of the system to measure one piece of work in a
// process of its own: start this program again and wait for it, and let the
// child measure what it has cost. One file per system
// (child_process_posix.cpp, child_process_win32.cpp), picked by the build.
#pragma once

#include <string>
#include <vector>

namespace mirelight::bench {

// What this process has cost so far: the processor time of all its threads,
// user and system, and its peak resident memory (the peak working set on
// Windows).
struct OwnCost {
  double seconds = -1;
  double peak_mib = -1;
};
OwnCost MeasureOwnCost();

// This program's own file, for starting it again; empty when unknown.
std::string OwnProgramPath();

// Starts the program `path` with `arguments` (passed as they are, no shell
// between) and waits for it. Its exit code, or -1 when it could not be
// started or ended by a signal.
int RunProgram(const std::string& path, const std::vector<std::string>& arguments);

}  // namespace mirelight::bench

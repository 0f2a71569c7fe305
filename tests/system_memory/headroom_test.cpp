// The memory a process may take, worked out from fake /proc and /sys files
// and fake Windows figures: never from the machine the tests run on.
#include "system_memory/headroom.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace mirelight {
namespace {

// Units built by shifting 10 bits, so 512 * kMiB is 536870912, the same number the fake cgroup
// files spell out in bytes.
constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = kKiB << 10;
constexpr std::int64_t kGiB = kMiB << 10;

using Files = std::map<std::string, std::string>;

// One fake Linux machine: the files that exist, the process's limits, and the headroom expected,
// with `what` printed beside any failed check.
struct LinuxCase {
  const char* what;
  Files files;
  // Going by the case names, the first field is an address-space limit and the second a data
  // limit, with -1 meaning no limit.
  ProcessLimits limits;
  // -1 where nothing usable could be read, 0 where a limit is already used up.
  std::int64_t expected;
};

// MemAvailable of 8388608 kB is 8 GiB, the expected result whenever no limit binds; MemTotal (16
// GiB) and MemFree (1 GiB) differ from it, so reading the wrong line would change the result.
const Files kMemInfo8G = {{"/proc/meminfo",
                           "MemTotal:       16777216 kB\nMemFree:         1048576 kB\n"
                           "MemAvailable:    8388608 kB\nBuffers:           12345 kB\n"}};

// Takes `files` by value and returns that copy with `more` laid over it; a path in both keeps the
// text from `more`.
Files With(Files files, const Files& more) {
  for (const auto& [path, text] : more) files[path] = text;
  return files;
}

// VmSize 524288 kB is 512 MiB and VmData 262144 kB is 256 MiB, the amounts that the limit cases
// subtract.
const Files kStatus = {{"/proc/self/status",
                        "Name:\tmirelight\nVmPeak:\t  900000 kB\nVmSize:\t  524288 kB\n"
                        "VmRSS:\t   10000 kB\nVmData:\t  262144 kB\nVmStk:\t     132 kB\n"}};

// Worked figures: both limits at 1 GiB give min(1 GiB - 512 MiB, 1 GiB - 256 MiB) = 512 MiB; the
// inactive-cache case counts 1048576000 - 838860800 = 200 MiB of usage, leaving 1 GiB - 200 MiB;
// the v1 case uses total_inactive_file, not the inactive_file line of 1, so 1 GiB - (768 MiB - 256
// MiB) = 512 MiB; in the 2048 case, the parent's 8192 - 6144 is the least figure; 9007199254740993
// kB times 1024 exceeds the int64 maximum, so that case expects -1.
const LinuxCase kLinuxCases[] = {
    {"nothing to read", {}, {}, -1},
    {"MemAvailable alone", kMemInfo8G, {}, 8 * kGiB},
    {"no MemAvailable line", {{"/proc/meminfo", "MemTotal: 100 kB\nMemFree: 50 kB\n"}}, {}, -1},
    {"an address-space limit less VmSize",
     With(kMemInfo8G, kStatus),
     {2 * kGiB, -1},
     2 * kGiB - 512 * kMiB},
    {"a data limit less VmData", With(kMemInfo8G, kStatus), {-1, kGiB}, kGiB - 256 * kMiB},
    {"the lesser of both limits", With(kMemInfo8G, kStatus), {kGiB, kGiB}, kGiB - 512 * kMiB},
    {"a limit already exceeded", With(kMemInfo8G, kStatus), {256 * kMiB, -1}, 0},
    {"a limit without the status file", kMemInfo8G, {kGiB, kGiB}, 8 * kGiB},
    {"a limit above what the machine has", With(kMemInfo8G, kStatus), {64 * kGiB, -1}, 8 * kGiB},
    {"cgroup v2: a parent's limit binds",
     With(kMemInfo8G, {{"/proc/self/cgroup", "0::/user.slice/app.scope\n"},
                       {"/sys/fs/cgroup/user.slice/app.scope/memory.max", "max\n"},
                       {"/sys/fs/cgroup/user.slice/app.scope/memory.current", "104857600\n"},
                       {"/sys/fs/cgroup/user.slice/memory.max", "1073741824\n"},
                       {"/sys/fs/cgroup/user.slice/memory.current", "268435456\n"}}),
     {},
     kGiB - 256 * kMiB},
    {"cgroup v2: the own limit below the parent's",
     With(kMemInfo8G, {{"/proc/self/cgroup", "0::/a/b\n"},
                       {"/sys/fs/cgroup/a/b/memory.max", "536870912"},
                       {"/sys/fs/cgroup/a/b/memory.current", "0"},
                       {"/sys/fs/cgroup/a/memory.max", "2147483648"},
                       {"/sys/fs/cgroup/a/memory.current", "0"}}),
     {},
     512 * kMiB},
    {"cgroup v2 in a namespace: the root is the container's",
     With(kMemInfo8G, {{"/proc/self/cgroup", "0::/\n"},
                       {"/sys/fs/cgroup/memory.max", "536870912\n"},
                       {"/sys/fs/cgroup/memory.current", "104857600\n"}}),
     {},
     412 * kMiB},
    {"cgroup v2: usage above the limit",
     With(kMemInfo8G, {{"/proc/self/cgroup", "0::/x\n"},
                       {"/sys/fs/cgroup/x/memory.max", "1000\n"},
                       {"/sys/fs/cgroup/x/memory.current", "5000\n"}}),
     {},
     0},
    {"cgroup v2: inactive page cache is no usage",
     With(kMemInfo8G, {{"/proc/self/cgroup", "0::/x\n"},
                       {"/sys/fs/cgroup/x/memory.max", "1073741824\n"},
                       {"/sys/fs/cgroup/x/memory.current", "1048576000\n"},
                       {"/sys/fs/cgroup/x/memory.stat",
                        "anon 104857600\nfile 943718400\nactive_file 104857600\n"
                        "inactive_file 838860800\n"}}),
     {},
     kGiB - 200 * kMiB},
    {"cgroup v2: more cache than usage, or a cache that is no count",
     With(kMemInfo8G, {{"/proc/self/cgroup", "0::/x/y\n"},
                       {"/sys/fs/cgroup/x/y/memory.max", "4096\n"},
                       {"/sys/fs/cgroup/x/y/memory.current", "1024\n"},
                       {"/sys/fs/cgroup/x/y/memory.stat", "inactive_file 9999\n"},
                       {"/sys/fs/cgroup/x/memory.max", "8192\n"},
                       {"/sys/fs/cgroup/x/memory.current", "6144\n"},
                       {"/sys/fs/cgroup/x/memory.stat", "inactive_filex 1\ninactive_file -1\n"}}),
     {},
     2048},
    {"cgroup v2: a limit without its usage does not count",
     With(kMemInfo8G,
          {{"/proc/self/cgroup", "0::/x\n"}, {"/sys/fs/cgroup/x/memory.max", "1000\n"}}),
     {},
     8 * kGiB},
    {"cgroup v1: the memory controller's hierarchy",
     With(kMemInfo8G, {{"/proc/self/cgroup",
                        "12:pids:/docker/abc\n5:cpuset,memory:/docker/abc\n3:cpu,cpuacct:/x\n"},
                       {"/sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes", "1073741824\n"},
                       {"/sys/fs/cgroup/memory/docker/abc/memory.usage_in_bytes", "805306368\n"},
                       {"/sys/fs/cgroup/memory/docker/abc/memory.stat",
                        "inactive_file 1\ntotal_inactive_file 268435456\n"},
                       {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
                       {"/sys/fs/cgroup/memory/memory.usage_in_bytes", "4294967296\n"}}),
     {},
     512 * kMiB},
    {"cgroup v1: a controller named like memory is not it",
     With(kMemInfo8G, {{"/proc/self/cgroup", "5:memory_x:/y\n"},
                       {"/sys/fs/cgroup/memory/y/memory.limit_in_bytes", "1024\n"},
                       {"/sys/fs/cgroup/memory/y/memory.usage_in_bytes", "0\n"}}),
     {},
     8 * kGiB},
    {"hostile counts: signs, units, overflow, trailing words",
     {{"/proc/meminfo", "MemAvailable:   -5 kB\n"},
      {"/proc/self/status", "VmSize:\t 12 MB\nVmData:\t99999999999999999999 kB\n"},
      {"/proc/self/cgroup", "0::/x\n"},
      {"/sys/fs/cgroup/x/memory.max", "12abc\n"},
      {"/sys/fs/cgroup/x/memory.current", "0\n"},
      {"/sys/fs/cgroup/memory.max", "+100\n"},
      {"/sys/fs/cgroup/memory.current", "0\n"}},
     {kGiB, kGiB},
     -1},
    {"a count of kB that overflows in bytes",
     {{"/proc/meminfo", "MemAvailable: 9007199254740993 kB\n"}},
     {},
     -1},
    {"hostile cgroup paths stay inside the hierarchy",
     With(kMemInfo8G, {{"/proc/self/cgroup", "0::/../../etc\n0::relative\n1::\n:::\n"},
                       {"/sys/fs/cgroup/../../etc/memory.max", "1\n"},
                       {"/sys/fs/cgroup/../../etc/memory.current", "0\n"},
                       {"/sys/fs/cgroup/memory.max", "1\n"},
                       {"/sys/fs/cgroup/memory.current", "0\n"}}),
     {},
     8 * kGiB},
    {"a trailing slash and no final line feed",
     With(kMemInfo8G, {{"/proc/self/cgroup", "0::/a/"},
                       {"/sys/fs/cgroup/a/memory.max", "4096"},
                       {"/sys/fs/cgroup/a/memory.current", "1024"}}),
     {},
     3072},
};

// Each case's reader answers only the paths in its own map and returns std::nullopt for any other
// path, so no real /proc or /sys file is read.
TEST(LinuxHeadroom, IsTheLeastOfEveryFigureThatCounts) {
  for (const LinuxCase& c : kLinuxCases) {
    // Captures `c` by reference; the reader is used only in the same iteration, while `c` still
    // lives.
    const TextFileReader read = [&c](const std::string& path) -> std::optional<std::string> {
      const auto found = c.files.find(path);
      if (found == c.files.end()) return std::nullopt;
      return found->second;
    };
    // All cases share one test, so `what` names the one that failed.
    EXPECT_EQ(LinuxHeadroomBytes(read, c.limits), c.expected) << c.what;
  }
}

// One set of Windows figures and the headroom expected from them.
struct WindowsCase {
  const char* what;
  // By position, going by the case names: physical memory available, commit left, the job's
  // per-process limit, the job's limit across all its processes, and the process's own commit,
  // with -1 for an unknown figure.
  WindowsMemoryFigures figures;
  std::int64_t expected;
};

// Worked figures: a per-process limit of 1 GiB with 300 MiB committed leaves 724 MiB; with 512 MiB
// committed, the 2 GiB all-process limit leaves 1536 MiB, below 4 GiB - 512 MiB; 100 MiB - 300 MiB
// is clamped to 0; without the process's commit, the limits are ignored and 8 GiB remains.
const WindowsCase kWindowsCases[] = {
    {"nothing said", {}, -1},
    {"physical memory alone", {8 * kGiB, -1, -1, -1, -1}, 8 * kGiB},
    {"the commit left is less", {8 * kGiB, 2 * kGiB, -1, -1, 100 * kMiB}, 2 * kGiB},
    {"a job's limit on the process", {8 * kGiB, 16 * kGiB, kGiB, -1, 300 * kMiB}, 724 * kMiB},
    {"a job's limit on all its processes",
     {8 * kGiB, 16 * kGiB, 4 * kGiB, 2 * kGiB, 512 * kMiB},
     1536 * kMiB},
    {"a limit already exceeded", {8 * kGiB, 16 * kGiB, 100 * kMiB, -1, 300 * kMiB}, 0},
    {"a limit without the process's commit", {8 * kGiB, -1, kGiB, kGiB, -1}, 8 * kGiB},
};

// The figures go straight to WindowsHeadroomBytes, so these cases need no file reader.
TEST(WindowsHeadroom, IsTheLeastOfEveryFigureThatCounts) {
  for (const WindowsCase& c : kWindowsCases) {
    EXPECT_EQ(WindowsHeadroomBytes(c.figures), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace mirelight

#include <sys/resource.h>

#include <cstdint>
#include <fstream>

#include "system_memory/available_memory.h"
#include "system_memory/headroom.h"

namespace mirelight {

namespace {

// The few /proc and /sys files the figure needs are a few hundred bytes; a
// file that says more is no such file.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

std::optional<std::string> ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char chunk[4096];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes) return std::nullopt;
  }
  return text;
}

// A resource's soft limit in bytes, -1 for none.
std::int64_t SoftLimit(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > static_cast<rlim_t>(INT64_MAX)) {
    return -1;
  }
  return static_cast<std::int64_t>(limit.rlim_cur);
}

}  // namespace

std::int64_t SystemAvailableMemoryBytes() {
  return LinuxHeadroomBytes(ReadSmallFile, {SoftLimit(RLIMIT_AS), SoftLimit(RLIMIT_DATA)});
}

}  // namespace mirelight

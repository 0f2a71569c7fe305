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
  std::string text(kMaxFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.gcount() > static_cast<std::streamsize>(kMaxFileBytes)) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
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

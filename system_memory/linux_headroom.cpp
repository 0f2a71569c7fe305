#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "system_memory/headroom.h"

namespace mirelight {

namespace {

constexpr std::int64_t kMaxBytes = std::numeric_limits<std::int64_t>::max();

std::string_view Trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// Takes the first line off `rest` and returns it, without its line feed.
std::string_view NextLine(std::string_view& rest) {
  const std::size_t end = std::min(rest.find('\n'), rest.size());
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(std::min(end + 1, rest.size()));
  return line;
}

// A plain decimal count, the whole of `text` (digits only, no sign), that
// fits in 63 bits.
std::optional<std::int64_t> Count(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      value > std::uint64_t{kMaxBytes}) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(value);
}

// The bytes a cgroup file holds: a count alone on its line ("max" and
// anything else count as no figure).
std::optional<std::int64_t> FileBytes(const TextFileReader& read, const std::string& path) {
  const std::optional<std::string> text = read(path);
  if (!text) return std::nullopt;
  return Count(Trimmed(*text));
}

// The value of the line "NAME: COUNT kB" of a /proc file, in bytes.
std::optional<std::int64_t> KilobyteField(const std::optional<std::string>& text,
                                          std::string_view name) {
  if (!text) return std::nullopt;
  std::string_view rest = *text;
  while (!rest.empty()) {
    std::string_view line = NextLine(rest);
    if (line.substr(0, name.size()) != name) continue;
    line = Trimmed(line.substr(name.size()));
    if (line.size() < 2 || line.substr(line.size() - 2) != "kB") return std::nullopt;
    const std::optional<std::int64_t> kilobytes = Count(Trimmed(line.substr(0, line.size() - 2)));
    if (!kilobytes || *kilobytes > kMaxBytes / 1024) return std::nullopt;
    return *kilobytes * 1024;
  }
  return std::nullopt;
}

// What is left under `limit` when `used` of it is taken; no figure without both.
std::optional<std::int64_t> Headroom(std::optional<std::int64_t> limit,
                                     std::optional<std::int64_t> used) {
  if (!limit || *limit < 0 || !used) return std::nullopt;
  return std::max<std::int64_t>(0, *limit - *used);
}

void TakeLeast(std::int64_t& least, std::optional<std::int64_t> figure) {
  if (figure && (least < 0 || *figure < least)) least = *figure;
}

// Whether `path` names a cgroup below the root: it starts with "/" and no
// part of it is "." or "..", so that the walk up stays within the hierarchy.
bool PlainCgroupPath(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  for (std::size_t at = 0; at != std::string_view::npos;) {
    const std::size_t next = path.find('/', at + 1);
    const std::string_view part =
        path.substr(at + 1, next == path.npos ? path.npos : next - at - 1);
    if (part == "." || part == "..") return false;
    at = next;
  }
  return true;
}

// The value of the line "NAME COUNT" of a cgroup's memory.stat.
std::optional<std::int64_t> StatField(const std::optional<std::string>& text,
                                      std::string_view name) {
  if (!text) return std::nullopt;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::string_view line = NextLine(rest);
    if (line.size() > name.size() && line.substr(0, name.size()) == name &&
        line[name.size()] == ' ') {
      return Count(Trimmed(line.substr(name.size() + 1)));
    }
  }
  return std::nullopt;
}

// A cgroup hierarchy's files: where it is mounted, and the names of its
// limit, its usage and, in its memory.stat, the page cache that the kernel
// takes back before it refuses memory (the usage counts it).
struct Hierarchy {
  const char* mount;
  const char* limit_file;
  const char* usage_file;
  const char* inactive_file_field;
};

constexpr Hierarchy kVersion2 = {"/sys/fs/cgroup", "memory.max", "memory.current", "inactive_file"};
constexpr Hierarchy kVersion1 = {"/sys/fs/cgroup/memory", "memory.limit_in_bytes",
                                 "memory.usage_in_bytes", "total_inactive_file"};

// What a cgroup uses, less its inactive page cache where memory.stat tells.
std::optional<std::int64_t> CgroupUsage(const TextFileReader& read, const std::string& folder,
                                        const Hierarchy& hierarchy) {
  const std::optional<std::int64_t> usage = FileBytes(read, folder + hierarchy.usage_file);
  if (!usage) return std::nullopt;
  const std::optional<std::int64_t> cache =
      StatField(read(folder + "memory.stat"), hierarchy.inactive_file_field);
  return cache ? std::max<std::int64_t>(0, *usage - *cache) : *usage;
}

// The least headroom of the cgroup at `path` and of every cgroup above it,
// the root included.
void TakeCgroupHeadroom(const TextFileReader& read, std::string path, const Hierarchy& hierarchy,
                        std::int64_t& least) {
  if (!PlainCgroupPath(path)) return;
  while (true) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::string folder = std::string(hierarchy.mount) + (path == "/" ? "" : path) + "/";
    // The usage is read only under a limit: most cgroups have none.
    const std::optional<std::int64_t> limit = FileBytes(read, folder + hierarchy.limit_file);
    if (limit) TakeLeast(least, Headroom(limit, CgroupUsage(read, folder, hierarchy)));
    if (path == "/") return;
    path.erase(std::max<std::size_t>(1, path.rfind('/')));
  }
}

// Whether the comma-separated controller list names the memory controller.
bool NamesMemory(std::string_view controllers) {
  for (std::size_t at = 0; at <= controllers.size();) {
    const std::size_t end = std::min(controllers.find(',', at), controllers.size());
    if (controllers.substr(at, end - at) == "memory") return true;
    at = end + 1;
  }
  return false;
}

// The lines "ID:CONTROLLERS:PATH" of /proc/self/cgroup: version 2's is
// "0::PATH", version 1 has one per hierarchy.
void TakeCgroupsHeadroom(const TextFileReader& read, std::int64_t& least) {
  const std::optional<std::string> text = read("/proc/self/cgroup");
  if (!text) return;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::string_view line = NextLine(rest);
    const std::size_t first = line.find(':');
    const std::size_t second = first == line.npos ? line.npos : line.find(':', first + 1);
    if (second == line.npos) continue;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string path(line.substr(second + 1));
    if (id == "0" && controllers.empty()) {
      TakeCgroupHeadroom(read, path, kVersion2, least);
    } else if (NamesMemory(controllers)) {
      TakeCgroupHeadroom(read, path, kVersion1, least);
    }
  }
}

}  // namespace

std::int64_t LinuxHeadroomBytes(const TextFileReader& read, ProcessLimits limits) {
  std::int64_t least = -1;
  TakeLeast(least, KilobyteField(read("/proc/meminfo"), "MemAvailable:"));
  const std::optional<std::string> status = read("/proc/self/status");
  TakeLeast(least, Headroom(limits.address_space, KilobyteField(status, "VmSize:")));
  TakeLeast(least, Headroom(limits.data, KilobyteField(status, "VmData:")));
  TakeCgroupsHeadroom(read, least);
  return least;
}

}  // namespace mirelight

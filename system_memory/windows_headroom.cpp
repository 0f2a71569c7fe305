#include <algorithm>

#include "system_memory/headroom.h"

namespace mirelight {

namespace {

void TakeLeast(std::int64_t& least, std::int64_t figure) {
  if (figure >= 0 && (least < 0 || figure < least)) least = figure;
}

// What is left under a job's `limit` once the process's commit is taken.
std::int64_t UnderLimit(std::int64_t limit, std::int64_t commit) {
  if (limit < 0 || commit < 0) return -1;
  return std::max<std::int64_t>(0, limit - commit);
}

}  // namespace

std::int64_t WindowsHeadroomBytes(const WindowsMemoryFigures& figures) {
  std::int64_t least = -1;
  TakeLeast(least, figures.available_physical);
  TakeLeast(least, figures.available_commit);
  TakeLeast(least, UnderLimit(figures.process_limit, figures.process_commit));
  TakeLeast(least, UnderLimit(figures.job_limit, figures.process_commit));
  return least;
}

}  // namespace mirelight

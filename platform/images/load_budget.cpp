#include "platform/images/load_budget.h"

#include <time.h>

#include <algorithm>

namespace mirelight::platform {

namespace {

constexpr std::int64_t kNoOverride = -1;

struct ThreadBudget {
  bool running = false;
  std::int64_t start = 0;       // thread processor time, nanoseconds
  std::int64_t bytes_part = 0;  // nanoseconds for the file's bytes
  std::int64_t pixels = 0;      // the largest size announced
  std::int64_t override_nanoseconds = kNoOverride;
};

thread_local ThreadBudget t_budget;

// Processor time of the calling thread (winpthreads offers the same clock on
// Windows).
std::int64_t ThreadNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Sizes come from files: the products saturate instead of wrapping.
std::int64_t SaturatingProduct(std::int64_t count, std::int64_t each) {
  constexpr std::int64_t kMost = INT64_MAX / 4;
  if (count <= 0) return 0;
  return count > kMost / each ? kMost : count * each;
}

}  // namespace

std::int64_t LoadBudgetNanoseconds(std::size_t bytes, std::int64_t pixels) {
  const auto byte_count = static_cast<std::int64_t>(std::min<std::size_t>(bytes, INT64_MAX / 4));
  return kLoadBudgetBaseNanoseconds + SaturatingProduct(byte_count, kLoadBudgetNanosecondsPerByte) +
         SaturatingProduct(pixels, kLoadBudgetNanosecondsPerPixel);
}

LoadBudget::LoadBudget(std::size_t file_bytes) : outermost_(!t_budget.running) {
  if (!outermost_) return;
  t_budget.running = true;
  t_budget.start = ThreadNanoseconds();
  t_budget.bytes_part = LoadBudgetNanoseconds(file_bytes, 0);
  t_budget.pixels = 0;
}

LoadBudget::~LoadBudget() {
  if (outermost_) t_budget.running = false;
}

void AnnounceLoadPixels(std::int64_t pixels) {
  if (t_budget.running) t_budget.pixels = std::max(t_budget.pixels, pixels);
}

bool LoadBudgetSpent() {
  if (!t_budget.running) return false;
  const std::int64_t budget =
      t_budget.override_nanoseconds != kNoOverride
          ? t_budget.override_nanoseconds
          : t_budget.bytes_part +
                SaturatingProduct(t_budget.pixels, kLoadBudgetNanosecondsPerPixel);
  return ThreadNanoseconds() - t_budget.start >= budget;
}

LoadBudgetOverride::LoadBudgetOverride(std::int64_t nanoseconds)
    : previous_(t_budget.override_nanoseconds) {
  t_budget.override_nanoseconds = nanoseconds;
}

LoadBudgetOverride::~LoadBudgetOverride() {
  t_budget.override_nanoseconds = previous_;
}

}  // namespace mirelight::platform

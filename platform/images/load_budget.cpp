#include "platform/images/load_budget.h"

#include <time.h>

#include <algorithm>

namespace mirelight::platform {

namespace {

constexpr std::int64_t kNoOverride = -1;

struct ThreadBudget {
  bool running = false;
  std::int64_t start = 0;        // thread processor time, nanoseconds
  std::int64_t bytes_part = 0;   // nanoseconds for the file's bytes
  std::int64_t pixels_part = 0;  // nanoseconds for the largest picture announced
  std::int64_t override_nanoseconds = kNoOverride;
  // The last reading of the processor clock: the time used then, and the
  // tick it was read at.
  std::int64_t used = 0;
  std::int64_t read_at = 0;
  std::int32_t asks_to_look = 0;  // asks left before the next look at the tick
};

thread_local ThreadBudget t_budget;

std::int64_t Nanoseconds(const timespec& time) {
  return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

// Processor time of the calling thread (winpthreads offers the same clock on
// Windows). Dear: a system call on Linux, a round trip to the server under
// Wine.
std::int64_t ThreadNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return Nanoseconds(now);
}

// The coarse monotonic clock where the C library has one (Linux reads it
// without entering the kernel), else the monotonic one.
#ifdef CLOCK_MONOTONIC_COARSE
constexpr clockid_t kTickClock = CLOCK_MONOTONIC_COARSE;
#else
constexpr clockid_t kTickClock = CLOCK_MONOTONIC;
#endif

std::int64_t TickNanoseconds() {
  timespec now{};
  clock_gettime(kTickClock, &now);
  return Nanoseconds(now);
}

// The most time that may have gone between two ticks `ticks` apart.
std::int64_t MostTimeGone(std::int64_t ticks) {
  static const std::int64_t resolution = [] {
    timespec step{};
    return clock_getres(kTickClock, &step) == 0 ? Nanoseconds(step) : 0;
  }();
  return ticks + resolution;
}

// Sizes come from files: the products saturate instead of wrapping.
std::int64_t SaturatingProduct(std::int64_t count, std::int64_t each) {
  constexpr std::int64_t kMost = INT64_MAX / 4;
  if (count <= 0 || each <= 0) return 0;
  return count > kMost / each ? kMost : count * each;
}

std::int64_t RunningBudget() {
  return t_budget.override_nanoseconds != kNoOverride ? t_budget.override_nanoseconds
                                                      : t_budget.bytes_part + t_budget.pixels_part;
}

}  // namespace

std::int64_t LoadBudgetNanoseconds(std::size_t bytes, std::int64_t pixels,
                                   std::int64_t nanoseconds_per_pixel) {
  const auto byte_count = static_cast<std::int64_t>(std::min<std::size_t>(bytes, INT64_MAX / 4));
  return kLoadBudgetBaseNanoseconds + SaturatingProduct(byte_count, kLoadBudgetNanosecondsPerByte) +
         SaturatingProduct(pixels, nanoseconds_per_pixel);
}

LoadBudget::LoadBudget(std::size_t file_bytes) : outermost_(!t_budget.running) {
  if (!outermost_) return;
  t_budget.running = true;
  t_budget.start = ThreadNanoseconds();
  t_budget.bytes_part = LoadBudgetNanoseconds(file_bytes, 0, 0);
  t_budget.pixels_part = 0;
  t_budget.used = 0;
  t_budget.read_at = TickNanoseconds();
  t_budget.asks_to_look = kLoadBudgetAsksPerLook;
}

LoadBudget::~LoadBudget() {
  if (outermost_) t_budget.running = false;
}

void AnnounceLoadPixels(std::int64_t pixels, std::int64_t nanoseconds_per_pixel) {
  if (!t_budget.running) return;
  t_budget.pixels_part =
      std::max(t_budget.pixels_part, SaturatingProduct(pixels, nanoseconds_per_pixel));
}

// The processor time used since the last reading is at most the time gone
// since, so the processor clock is read only once the tick allows that the
// budget is spent, and then no more often than every stride.
bool LoadBudgetSpent() {
  if (!t_budget.running) return false;
  const std::int64_t budget = RunningBudget();
  const std::int64_t left = budget - t_budget.used;
  if (left <= 0) return true;
  if (--t_budget.asks_to_look > 0) return false;
  t_budget.asks_to_look = kLoadBudgetAsksPerLook;
  const std::int64_t now = TickNanoseconds();
  if (MostTimeGone(now - t_budget.read_at) < std::max(left, kLoadBudgetClockStrideNanoseconds))
    return false;
  t_budget.used = ThreadNanoseconds() - t_budget.start;
  t_budget.read_at = now;
  return t_budget.used >= budget;
}

LoadBudgetOverride::LoadBudgetOverride(std::int64_t nanoseconds)
    : previous_(t_budget.override_nanoseconds) {
  t_budget.override_nanoseconds = nanoseconds;
}

LoadBudgetOverride::~LoadBudgetOverride() {
  t_budget.override_nanoseconds = previous_;
}

}  // namespace mirelight::platform

#include "platform/images/load_budget.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>

namespace mirelight::platform {
namespace {

TEST(LoadBudget, SpentOnlyWhileALoadRunsPastIt) {
  EXPECT_FALSE(LoadBudgetSpent());
  const LoadBudgetOverride spent_at_once(0);
  EXPECT_FALSE(LoadBudgetSpent());  // no load running
  {
    const LoadBudget load(100);
    EXPECT_TRUE(LoadBudgetSpent());
  }
  EXPECT_FALSE(LoadBudgetSpent());
}

TEST(LoadBudget, AnInnerBudgetKeepsTheOuterOne) {
  const LoadBudgetOverride spent_at_once(0);
  const LoadBudget outer(100);
  {
    const LoadBudgetOverride long_one(INT64_MAX);
    const LoadBudget inner(100);
    EXPECT_FALSE(LoadBudgetSpent());
  }
  EXPECT_TRUE(LoadBudgetSpent());  // the inner budget's end did not end the load
}

TEST(LoadBudget, FollowsTheBytesAndTheAnnouncedPixelsWithoutWrapping) {
  EXPECT_EQ(LoadBudgetNanoseconds(0, 0, kPngNanosecondsPerPixel), kLoadBudgetBaseNanoseconds);
  EXPECT_EQ(LoadBudgetNanoseconds(1000, 2000, 7),
            kLoadBudgetBaseNanoseconds + 1000 * kLoadBudgetNanosecondsPerByte + 2000 * 7);
  EXPECT_GT(LoadBudgetNanoseconds(SIZE_MAX, INT64_MAX, INT64_MAX),
            LoadBudgetNanoseconds(1 << 30, 1 << 30, kTiffNanosecondsPerPixel));
  EXPECT_EQ(LoadBudgetNanoseconds(0, -5, kTgaNanosecondsPerPixel), kLoadBudgetBaseNanoseconds);
}

TEST(LoadBudget, AReaderThatRunsWithoutABudgetIsNeverStopped) {
  AnnounceLoadPixels(INT64_MAX, kJpegNanosecondsPerPixel);
  EXPECT_FALSE(LoadBudgetSpent());
}

std::int64_t ThreadProcessorNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The clocks are read seldom, yet a load is refused neither before its
// budget is used nor long after: within a stride and the clocks' steps
// (Windows counts a thread's time in steps of about 16 ms).
TEST(LoadBudget, IsSpentOnceUsedWithinAStride) {
  constexpr std::int64_t kBudget = 100'000'000, kClockSteps = 2 * 16'000'000;
  const LoadBudgetOverride short_one(kBudget);
  const std::int64_t start = ThreadProcessorNanoseconds();
  const LoadBudget load(100);
  std::int64_t asks = 0;
  while (!LoadBudgetSpent()) ++asks;
  const std::int64_t used = ThreadProcessorNanoseconds() - start;
  EXPECT_GE(used, kBudget - kClockSteps);
  EXPECT_LE(used, kBudget + kLoadBudgetClockStrideNanoseconds + kClockSteps);
  EXPECT_GT(asks, kLoadBudgetAsksPerLook);
}

}  // namespace
}  // namespace mirelight::platform

#include "platform/images/load_budget.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(LoadBudgetNanoseconds(0, 0), kLoadBudgetBaseNanoseconds);
  EXPECT_EQ(LoadBudgetNanoseconds(1000, 2000), kLoadBudgetBaseNanoseconds +
                                                   1000 * kLoadBudgetNanosecondsPerByte +
                                                   2000 * kLoadBudgetNanosecondsPerPixel);
  EXPECT_GT(LoadBudgetNanoseconds(SIZE_MAX, INT64_MAX), LoadBudgetNanoseconds(1 << 30, 1 << 30));
  EXPECT_EQ(LoadBudgetNanoseconds(0, -5), kLoadBudgetBaseNanoseconds);
}

TEST(LoadBudget, AReaderThatRunsWithoutABudgetIsNeverStopped) {
  AnnounceLoadPixels(INT64_MAX);
  EXPECT_FALSE(LoadBudgetSpent());
}

}  // namespace
}  // namespace mirelight::platform

/*
 * Checks that the system figure is positive, that an inner override hides an outer one while it
 * lives, and that each figure returns once its override ends.
 */
#include "system_memory/available_memory.h"

#include <gtest/gtest.h>

namespace mirelight {
namespace {

TEST(AvailableMemory, TheSystemSaysAndATestsFigureStandsInWhileItLives) {
  const std::int64_t system = SystemAvailableMemoryBytes();
  EXPECT_GT(system, 0);
  {
    const AvailableMemoryOverride outer(5);
    {
      const AvailableMemoryOverride inner(-1);
      EXPECT_EQ(AvailableMemoryBytes(), -1);
    }
    EXPECT_EQ(AvailableMemoryBytes(), 5);
  }
  EXPECT_GT(AvailableMemoryBytes(), 0);
}

}  // namespace
}  // namespace mirelight

#include "app/pass_memory.h"

#include <gtest/gtest.h>

namespace mirelight {
namespace {

// Checks PassPeakBytes as the bitmap plus two buffers of four bytes per pixel, 0 for some sizes
// and depths, and PassMemoryNeed as that plus kPassMemoryMargin.
TEST(PassMemory, APassHoldsTheBitmapAndTwoPixelBuffersBesideItsMargin) {
  // A 24-bit row takes 4000 × 3 = 12000 bytes; each buffer takes 4000 × 3000 × 4 = 48,000,000
  // bytes.
  EXPECT_EQ(PassPeakBytes(4000, 3000, 24), 12000 * 3000 + 2 * 48'000'000);
  EXPECT_EQ(PassPeakBytes(3, 1, 1), 4 + 2 * 12);
  EXPECT_EQ(PassPeakBytes(32767, 16384, 32), 3 * std::int64_t{131068} * 16384);
  EXPECT_EQ(PassPeakBytes(32768, 1, 24), 0);
  EXPECT_EQ(PassPeakBytes(2, 2, 12), 0);
  // The largest 24-bit picture the store holds needs about 5.5 GiB.
  EXPECT_EQ(PassMemoryNeed(32767, 16384, 24), PassPeakBytes(32767, 16384, 24) + kPassMemoryMargin);
  EXPECT_EQ(PassMemoryNeed(3, 1, 1), 28 + kPassMemoryMargin);
  EXPECT_EQ(PassMemoryNeed(0, 1, 24), 0);
}

}  // namespace
}  // namespace mirelight

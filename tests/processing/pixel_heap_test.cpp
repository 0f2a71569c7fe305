#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "processing/block_keeper.h"
#include "processing/processing.h"
#include "tests/support/stereogram.h"

namespace mirelight {
namespace {

bool AllZero(const Pixel* pixels, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    if (pixels[i] != 0) return false;
  }
  return true;
}

class PixelHeap : public ::testing::Test {
 protected:
  void SetUp() override { ReleaseCachedPixelBuffers(); }
  void TearDown() override { ReleaseCachedPixelBuffers(); }
};

TEST_F(PixelHeap, KeptBlocksComeBackZeroFilled) {
  // A dirtied large buffer is kept and granted again, zeroed, for the same
  // size and for any smaller large size.
  const std::int64_t words = 4000 * 3000;
  Pixel* first = AllocatePixelBuffer(words * 4);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(AllZero(first, words));
  for (std::int64_t i = 0; i < words; ++i) first[i] = 0xFFFFFFFFu;
  FreePixelBuffer(first);

  Pixel* again = AllocatePixelBuffer(words * 4);
  EXPECT_EQ(again, first);
  EXPECT_TRUE(AllZero(again, words));
  for (std::int64_t i = 0; i < words; ++i) again[i] = 0x12345678u;
  FreePixelBuffer(again);

  const std::int64_t smaller = 1100 * 1000 + 3;
  Pixel* part = AllocatePixelBuffer(smaller * 4);
  ASSERT_NE(part, nullptr);
  EXPECT_TRUE(AllZero(part, smaller));
  FreePixelBuffer(part);
}

TEST_F(PixelHeap, EveryBufferOfAPassIsZeroFilledAndSeparate) {
  // Three picture-sized buffers live at once, as in the difference stage,
  // over several passes of changing sizes; each is zeroed, and writing one
  // never shows in another.
  const std::int64_t sizes[][3] = {{1 << 20, 900000, 1 << 20},
                                   {3 << 20, 3 << 20, 5 << 19},
                                   {1 << 18, 7 << 20, 1 << 21},
                                   {3 << 20, 3 << 20, 3 << 20}};
  for (const auto& pass : sizes) {
    Pixel* buffers[3];
    for (int i = 0; i < 3; ++i) {
      buffers[i] = AllocatePixelBuffer(pass[i] * 4);
      ASSERT_NE(buffers[i], nullptr);
      ASSERT_TRUE(AllZero(buffers[i], pass[i])) << pass[i];
      for (std::int64_t w = 0; w < pass[i]; ++w) buffers[i][w] = 0xA0000000u + i;
    }
    for (int i = 0; i < 3; ++i) {
      for (std::int64_t w = 0; w < pass[i]; w += 4093) {
        ASSERT_EQ(buffers[i][w], 0xA0000000u + i);
      }
      ASSERT_EQ(buffers[i][pass[i] - 1], 0xA0000000u + i);
    }
    for (Pixel* buffer : buffers) FreePixelBuffer(buffer);
  }
}

TEST_F(PixelHeap, ReleaseLeavesBuffersInUseAlone) {
  Pixel* live = AllocatePixelBuffer(std::int64_t{2} << 20);
  Pixel* freed = AllocatePixelBuffer(std::int64_t{2} << 20);
  ASSERT_NE(live, nullptr);
  ASSERT_NE(freed, nullptr);
  live[0] = 7;
  FreePixelBuffer(freed);
  ReleaseCachedPixelBuffers();
  live[(std::int64_t{2} << 18) - 1] = 9;
  EXPECT_EQ(live[0], 7u);
  FreePixelBuffer(live);
  FreePixelBuffer(nullptr);
}

TEST_F(PixelHeap, ThreadsShareTheHeap) {
  // Small and large buffers from several threads at once; each thread writes
  // its own mark over its buffer and checks it before freeing.
  auto work = [](std::uint32_t seed, bool* ok) {
    testing::DotRandom random(seed);
    for (int round = 0; round < 60; ++round) {
      const std::int64_t words = (random.Next() % 4 == 0) ? (1 << 18) + random.Next() % (1 << 20)
                                                          : 1 + random.Next() % 5000;
      Pixel* buffer = AllocatePixelBuffer(words * 4);
      if (buffer == nullptr || buffer[0] != 0 || buffer[words - 1] != 0 || buffer[words / 2] != 0) {
        *ok = false;
        return;
      }
      for (std::int64_t i = 0; i < words; i += 97) buffer[i] = seed;
      buffer[words - 1] = seed;
      for (std::int64_t i = 0; i < words; i += 97) {
        if (buffer[i] != seed) *ok = false;
      }
      if (buffer[words - 1] != seed) *ok = false;
      FreePixelBuffer(buffer);
      if (round % 20 == 19) ReleaseCachedPixelBuffers();
    }
  };
  bool ok[4] = {true, true, true, true};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work, 100 + t, &ok[t]);
  for (std::thread& thread : threads) thread.join();
  for (bool thread_ok : ok) EXPECT_TRUE(thread_ok);
}

TEST(BlockKeeper, KeepsAtMostTheBoundGivingBackTheLargestFirst) {
  // Three freed blocks of 2, 5 and 9 MiB; what each maps is read from the
  // keeper as it takes it.
  const std::size_t sizes[3] = {2 << 20, 5 << 20, 9 << 20};
  BlockKeeper keeper(4, true);
  void* blocks[3];
  for (int i = 0; i < 3; ++i) blocks[i] = keeper.Allocate(sizes[i]);
  std::size_t mapped[3];
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(blocks[i], nullptr);
    const std::size_t before = keeper.KeptBytes();
    keeper.Free(blocks[i]);
    mapped[i] = keeper.KeptBytes() - before;
    ASSERT_GE(mapped[i], sizes[i]);
  }
  const std::size_t all = mapped[0] + mapped[1] + mapped[2];

  struct Case {
    std::size_t bound;
    bool kept[3];
  };
  const Case cases[] = {
      {all, {true, true, true}},
      {all - 1, {true, true, false}},
      {mapped[2], {true, true, false}},  // the largest goes even though it alone would fit
      {mapped[0] + mapped[1] - 1, {true, false, false}},
      {mapped[0] - 1, {false, false, false}},
      {0, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound);
    keeper.KeepAtMost(c.bound);
    std::size_t expected = 0;
    for (int i = 0; i < 3; ++i) expected += c.kept[i] ? mapped[i] : 0;
    EXPECT_EQ(keeper.KeptBytes(), expected);
    // What is kept still serves its size, zero-filled.
    for (int i = 0; i < 3; ++i) {
      if (!c.kept[i]) continue;
      void* again = keeper.Allocate(sizes[i]);
      EXPECT_EQ(again, blocks[i]);
      EXPECT_TRUE(AllZero(static_cast<Pixel*>(again), sizes[i] / 4));
      static_cast<Pixel*>(again)[sizes[i] / 4 - 1] = 1;
      keeper.Free(again);
    }
    // Refill for the next case.
    for (int i = 0; i < 3; ++i) {
      if (c.kept[i]) continue;
      blocks[i] = keeper.Allocate(sizes[i]);
      ASSERT_NE(blocks[i], nullptr);
      keeper.Free(blocks[i]);
    }
    ASSERT_EQ(keeper.KeptBytes(), all);
  }
  keeper.ReleaseAll();
  EXPECT_EQ(keeper.KeptBytes(), 0u);
}

TEST_F(PixelHeap, TrimGivesBackWhatExceedsTheBound) {
  // After a picture whose buffer alone exceeds the bound, the trim gives that
  // one back and keeps the smaller block for the next pass.
  const std::int64_t big = kKeptPixelBufferBound + (std::int64_t{1} << 20);
  const std::int64_t small = std::int64_t{2} << 20;
  Pixel* large = AllocatePixelBuffer(big);
  Pixel* other = AllocatePixelBuffer(small);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(other, nullptr);
  FreePixelBuffer(large);
  FreePixelBuffer(other);
  EXPECT_GT(KeptPixelBufferBytes(), kKeptPixelBufferBound);
  TrimCachedPixelBuffers();
  EXPECT_LE(KeptPixelBufferBytes(), kKeptPixelBufferBound);
  EXPECT_GT(KeptPixelBufferBytes(), 0);
  Pixel* again = AllocatePixelBuffer(small);
  EXPECT_EQ(again, other);
  FreePixelBuffer(again);
}

}  // namespace
}  // namespace mirelight

// The vectorised row kernels, the pixel transfer on every path and the bitmap
// storage kept for reuse, each against a plain transcription written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "platform/image_store.h"
#include "platform/images/pixel_rows.h"
#include "tests/support/kernel_versions.h"
#include "tests/support/sample_rows.h"

namespace mirelight::platform {
namespace {

std::vector<Pixel> RandomWords(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Pixel> words(count);
  for (Pixel& w : words) w = static_cast<Pixel>(random());
  return words;
}

TEST(RowKernelsTest, EveryPathConvertsLikeThePlainLoops) {
  testing::ForEachVersion(rows::Choice(), [] {
    for (int n : testing::kRowWidths) {
      SCOPED_TRACE(n);
      // 24 -> 32: the bytes are blue, green, red; the top byte is 0.
      const std::vector<std::uint8_t> triples = testing::RandomBytes(3 * n, n);
      std::vector<Pixel> words(n + 1, 0xDEADBEEF);
      rows::Row24To32(triples.data(), words.data(), n);
      for (int x = 0; x < n; ++x) {
        const Pixel want = std::uint32_t{triples[3 * x + 2]} << 16 |
                           std::uint32_t{triples[3 * x + 1]} << 8 | triples[3 * x];
        ASSERT_EQ(words[x], want) << x;
      }
      EXPECT_EQ(words[n], 0xDEADBEEF);

      // 32 -> 24, writing nothing past the row.
      const std::vector<Pixel> in = RandomWords(n, n + 100);
      std::vector<std::uint8_t> out(3 * n + 16, 0xA5);
      rows::Row32To24(in.data(), out.data(), n);
      for (int x = 0; x < n; ++x) {
        ASSERT_EQ(out[3 * x], in[x] & 0xFF) << x;
        ASSERT_EQ(out[3 * x + 1], in[x] >> 8 & 0xFF) << x;
        ASSERT_EQ(out[3 * x + 2], in[x] >> 16 & 0xFF) << x;
      }
      EXPECT_EQ(std::count(out.begin() + 3 * n, out.end(), 0xA5), 16);

      // Words with the top byte cleared, at an odd address.
      const std::vector<std::uint8_t> raw = testing::RandomBytes(4 * n + 1, n + 200);
      std::vector<std::uint8_t> low(4 * n + 4, 0xA5);
      rows::RowLow24(raw.data() + 1, low.data(), n);
      for (int x = 0; x < n; ++x) {
        for (int b = 0; b < 3; ++b) ASSERT_EQ(low[4 * x + b], raw[1 + 4 * x + b]);
        ASSERT_EQ(low[4 * x + 3], 0);
      }
      EXPECT_EQ(low[4 * n], 0xA5);
    }
  });
}

// The colour bytes of a bitmap's pixels, top row first, `bytes` per pixel
// exactly as stored.
std::vector<std::uint8_t> StoredBytes(const Bitmap& bitmap, int bytes) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < bitmap.height; ++y) {
    const int row = bitmap.bottom_up ? bitmap.height - 1 - y : y;
    const std::uint8_t* p = bitmap.bits.get() + std::int64_t{row} * bitmap.stride;
    out.insert(out.end(), p, p + std::int64_t{bitmap.width} * bytes);
  }
  return out;
}

TEST(PixelTransferPathsTest, EveryPathReadsAndWritesLikeThePlainLoops) {
  testing::ForEachVersion(rows::Choice(), [] {
    for (int depth : {24, 32}) {
      for (int width : {1, 5, 13, 67}) {
        SCOPED_TRACE(depth * 1000 + width);
        const int height = 3, bytes = depth / 8;
        auto bitmap = NewBitmap(width, height, depth);
        ASSERT_NE(bitmap, nullptr);
        const std::vector<Pixel> in = RandomWords(std::size_t(width) * height, width + depth);
        WriteBitmapPixels(in.data(), std::int64_t{width} * height, *bitmap);
        const std::vector<std::uint8_t> stored = StoredBytes(*bitmap, bytes);
        for (std::size_t i = 0; i < in.size(); ++i) {
          for (int b = 0; b < bytes; ++b) {
            ASSERT_EQ(stored[i * bytes + b], b < 3 ? in[i] >> (8 * b) & 0xFF : 0) << i;
          }
        }
        // Padding after each 24-bit row stays 0.
        for (int y = 0; y < height && depth == 24; ++y) {
          for (int i = 3 * width; i < bitmap->stride; ++i) {
            ASSERT_EQ(bitmap->bits[std::size_t(y) * bitmap->stride + i], 0);
          }
        }
        // Reading takes the colour bytes and clears the top byte, even
        // where the bitmap holds one.
        if (depth == 32) bitmap->bits[3] = 0xEE;
        std::vector<Pixel> out(in.size() + 1, 0xDEADBEEF);
        ReadBitmapPixels(*bitmap, out.data(), std::int64_t{width} * height);
        for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], in[i] & 0xFFFFFF) << i;
        EXPECT_EQ(out.back(), 0xDEADBEEF);
      }
    }
  });
}

TEST(BitmapStorageTest, ReusedStorageIsBlackAndFreshAgain) {
  // 1 MiB and more is kept when freed; a new bitmap of the same size or up
  // to half as small takes it and is black. Below 1 MiB is never kept.
  const std::uint8_t* first = nullptr;
  for (int height : {600, 600, 400, 300}) {
    SCOPED_TRACE(height);
    ASSERT_NE(CreateImage(0, 1000, height, 24), nullptr);
    const Bitmap& bitmap = *ImageBitmap(0);
    if (first == nullptr) first = bitmap.bits.get();
    EXPECT_EQ(bitmap.bits.get() == first, height != 300);
    const std::size_t size = std::size_t(bitmap.stride) * bitmap.height;
    EXPECT_EQ(std::count(bitmap.bits.get(), bitmap.bits.get() + size, 0), std::ptrdiff_t(size));
    std::memset(bitmap.bits.get(), 0xFF, size);
    FreeImage(0);
  }
  // Giving the kept storage back leaves nothing behind to reuse.
  FreeAllImages();
  ASSERT_NE(CreateImage(0, 1000, 600, 24), nullptr);
  const Bitmap& bitmap = *ImageBitmap(0);
  const std::size_t size = std::size_t(bitmap.stride) * bitmap.height;
  EXPECT_EQ(std::count(bitmap.bits.get(), bitmap.bits.get() + size, 0), std::ptrdiff_t(size));
  FreeAllImages();
}

}  // namespace
}  // namespace mirelight::platform

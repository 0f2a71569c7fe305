/*
 * Tests the image store. It covers numbered slots that answer zero when empty, creation at a
 * default depth of 24 with black pixels, and side and buffer size limits. It also checks the load
 * gate, which weighs a picture's size and then its pass memory against the available-memory
 * figure, the load records that keep memory refusals, the taking of ready bitmaps, and the heap
 * that bitmaps share with pixel buffers. Each test that swaps the pass memory model restores the
 * previous one at its end.
 */
#include "platform/image_store.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/images/load_gate.h"
#include "system_memory/available_memory.h"
#include "tests/support/image_store_fixture.h"

namespace mirelight::platform {
namespace {

using ImageStoreTest = testing::EmptyImageStore;

TEST_F(ImageStoreTest, EmptyNumbersAnswerZero) {
  // Numbers -1, kImageSlots and 1 << 30 lie outside the slots, and 0 and 1 are empty in a fresh
  // store.
  for (std::int32_t number : {0, 1, -1, kImageSlots, 1 << 30}) {
    EXPECT_FALSE(ImageExists(number));
    EXPECT_EQ(ImageWidth(number), 0);
    EXPECT_EQ(ImageHeight(number), 0);
    EXPECT_EQ(ImageDepth(number), 0);
    EXPECT_EQ(ImageBitmap(number), nullptr);
  }
}

TEST_F(ImageStoreTest, CreateRecordsSizeAndDepthAndIsBlack) {
  ImageHandle handle = CreateImage(1, 5, 3);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(ImageBitmap(1), handle);
  EXPECT_EQ(ImageWidth(1), 5);
  EXPECT_EQ(ImageHeight(1), 3);
  EXPECT_EQ(ImageDepth(1), 24);  // the default depth
  // Five 24-bit pixels take 15 bytes, which rounds up to a multiple of four.
  EXPECT_EQ(handle->stride, 16);
  Pixel pixels[15];
  // Filling with all ones first shows that every word is written.
  for (Pixel& p : pixels) p = 0xFFFFFFFF;
  GetImagePixels(1, pixels);
  for (Pixel p : pixels) EXPECT_EQ(p, 0u);

  for (int depth : {1, 4, 8, 16, 32}) {
    ASSERT_NE(CreateImage(1, 2, 2, depth), nullptr) << depth;
    EXPECT_EQ(ImageDepth(1), depth);
  }
}

TEST_F(ImageStoreTest, CreateFreesFirstAndLeavesTheNumberEmptyOnFailure) {
  ASSERT_NE(CreateImage(0, 4, 4), nullptr);
  struct Case {
    std::int32_t width, height, depth;
  };
  for (Case c : {Case{0, 4, 24}, Case{4, 0, 24}, Case{-5, 4, 24}, Case{32768, 1, 24},
                 Case{1, 32768, 24}, Case{32767, 32767, 24}, Case{4, 4, 7}, Case{4, 4, 0}}) {
    // Each case starts from a held image, so a failed create must still free it.
    ASSERT_NE(CreateImage(0, 4, 4), nullptr);
    EXPECT_EQ(CreateImage(0, c.width, c.height, c.depth), nullptr)
        << c.width << "x" << c.height << "x" << c.depth;
    EXPECT_FALSE(ImageExists(0));
  }
}

TEST_F(ImageStoreTest, SizeLimitsAreThoseOfTheStoreAndThePixelBuffer) {
  EXPECT_TRUE(ImageSizeAllowed(32767, 1));
  EXPECT_TRUE(ImageSizeAllowed(1, 32767));
  EXPECT_TRUE(ImageSizeAllowed(32767, 16384));  // 2^31 - 131068 bytes of pixel buffer
  EXPECT_FALSE(ImageSizeAllowed(32768, 16384));
  EXPECT_FALSE(ImageSizeAllowed(32767, 16385));  // a buffer of 2^31 bytes or more
  EXPECT_FALSE(ImageSizeAllowed(65535, 65535));
  EXPECT_FALSE(ImageSizeAllowed(0, 1));
  // Rows round up to four bytes: 3 x 24 bits is 9 bytes and becomes 12, 33 bits is 5 bytes and
  // becomes 8, and 32767 x 4 bytes is already aligned.
  EXPECT_EQ(BitmapStride(3, 24), 12);
  EXPECT_EQ(BitmapStride(33, 1), 8);
  EXPECT_EQ(BitmapStride(32767, 32), 131068);
  EXPECT_EQ(BitmapStride(0, 24), 0);
  // The largest sides themselves are held and reported in full.
  ASSERT_NE(CreateImage(0, 32767, 2, 32), nullptr);
  EXPECT_EQ(ImageWidth(0), 32767);
  ASSERT_NE(CreateImage(0, 2, 32767, 8), nullptr);
  EXPECT_EQ(ImageHeight(0), 32767);
}

// A pass of three pixel words a pixel, whatever the depth.
std::int64_t ThreeWordsAPixel(std::int32_t width, std::int32_t height, std::int32_t) {
  // The depth is ignored, so 32767 x 16384 is priced at 536854528 x 12 = 6442254336 bytes.
  return std::int64_t{width} * height * 12;
}

TEST_F(ImageStoreTest, TheGateWeighsTheSizeThenThePassAgainstMemory) {
  // The previous model is returned, which lets the test put it back.
  const PassMemoryModel before = SetPassMemoryModel(ThreeWordsAPixel);
  const std::int64_t largest = ThreeWordsAPixel(32767, 16384, 24);
  const struct {
    std::int64_t width, height, available;
    Admission expected;
  } cases[] = {
      {32767, 16384, largest, Admission::kAdmitted},
      {32767, 16384, largest - 1, Admission::kNoMemory},
      {32767, 16384, -1, Admission::kAdmitted},  // the system says nothing
      {1, 1, 0, Admission::kNoMemory},
      {32768, 1, -1, Admission::kOverLimit},
      {32767, 16385, -1, Admission::kOverLimit},
      {0, 5, largest, Admission::kOverLimit},
      {std::int64_t{1} << 40, std::int64_t{1} << 40, largest, Admission::kOverLimit},
  };
  // Each override sets the memory figure for one case. A figure of -1 admits anything in range, 1
  // x 1 needs 12 bytes and so fails at 0, and out-of-range sizes are refused before memory is
  // looked at.
  for (const auto& c : cases) {
    const AvailableMemoryOverride figure(c.available);
    EXPECT_EQ(AdmitPicture(c.width, c.height, 24), c.expected)
        << c.width << "x" << c.height << " in " << c.available;
  }
  // Without a model no picture is weighed against memory.
  SetPassMemoryModel(nullptr);
  // With no model, even a figure of 0 admits the largest picture.
  const AvailableMemoryOverride none(0);
  EXPECT_EQ(AdmitPicture(32767, 16384, 24), Admission::kAdmitted);
  SetPassMemoryModel(before);
}

TEST_F(ImageStoreTest, ALoadsRecordKeepsItsRefusalsForMemoryToItself) {
  const PassMemoryModel before = SetPassMemoryModel(ThreeWordsAPixel);
  const AvailableMemoryOverride figure(1000);
  NoteLoadMemoryRefused();  // outside any record: noted nowhere
  {
    const LoadGateRecord outer;
    EXPECT_FALSE(outer.RefusedForMemory());
    EXPECT_EQ(AdmitPicture(9, 9, 24), Admission::kAdmitted);  // 972 bytes
    EXPECT_FALSE(outer.RefusedForMemory());
    {
      const LoadGateRecord inner;
      // 10 x 10 x 12 = 1200 bytes is more than the 1000 available. Only the innermost record notes
      // the refusal, as the outer check after it shows.
      EXPECT_EQ(AdmitPicture(10, 10, 24), Admission::kNoMemory);
      EXPECT_TRUE(inner.RefusedForMemory());
    }
    EXPECT_FALSE(outer.RefusedForMemory());
    EXPECT_EQ(AdmitPicture(32768, 1, 24), Admission::kOverLimit);  // not for memory
    EXPECT_FALSE(outer.RefusedForMemory());
    NoteLoadMemoryRefused();  // a bitmap that could not be had
    EXPECT_TRUE(outer.RefusedForMemory());
  }
  // A record opened after the others have closed starts clear.
  const LoadGateRecord later;
  EXPECT_FALSE(later.RefusedForMemory());
  SetPassMemoryModel(before);
}

TEST_F(ImageStoreTest, ALoadReadsTheMemoryFigureOnce) {
  const PassMemoryModel before = SetPassMemoryModel(ThreeWordsAPixel);
  // The optional lets the figure be replaced mid-scope, because emplace destroys the old override
  // first.
  std::optional<AvailableMemoryOverride> figure(std::in_place, 1000);
  {
    const LoadGateRecord load;
    EXPECT_EQ(AdmitPicture(9, 9, 24), Admission::kAdmitted);
    figure.emplace(0);
    // The record read 1000 when it was opened, so the new figure of 0 goes unseen.
    EXPECT_EQ(AdmitPicture(9, 9, 24), Admission::kAdmitted) << "the figure of the load's start";
    const LoadGateRecord inner;
    EXPECT_EQ(AdmitPicture(9, 9, 24), Admission::kAdmitted) << "an inner record's too";
  }
  // With no record open, the current figure of 0 is below 972 bytes.
  EXPECT_EQ(AdmitPicture(9, 9, 24), Admission::kNoMemory) << "without a record, the figure now";
  const LoadGateRecord next;
  EXPECT_EQ(AdmitPicture(9, 9, 24), Admission::kNoMemory) << "the next load's own";
  SetPassMemoryModel(before);
}

TEST_F(ImageStoreTest, StoreTakesABitmapAndCanRecordAnotherDepth) {
  auto bitmap = NewBitmap(3, 2, 32);
  ASSERT_NE(bitmap, nullptr);
  Bitmap* raw = bitmap.get();
  // The depth argument is recorded as given, so a 32-bit bitmap is reported as depth 8.
  EXPECT_EQ(StoreImage(2, std::move(bitmap), 8), raw);
  EXPECT_EQ(ImageDepth(2), 8);
  EXPECT_EQ(ImageWidth(2), 3);

  auto broken = NewBitmap(3, 2, 24);
  broken->stride = 4;  // shorter than a row
  // A 3-pixel 24-bit row needs 9 bytes, so a stride of 4 is refused, and the image the number held
  // is gone as well.
  EXPECT_EQ(StoreImage(2, std::move(broken)), nullptr);
  EXPECT_FALSE(ImageExists(2));
  // kImageSlots is past the last slot, so the bitmap is not taken.
  EXPECT_EQ(StoreImage(kImageSlots, NewBitmap(1, 1, 24)), nullptr);

  ASSERT_NE(CreateImage(3, 1, 1), nullptr);
  FreeImage(3);
  EXPECT_FALSE(ImageExists(3));
  FreeImage(3);  // freeing an empty number is harmless
}

TEST_F(ImageStoreTest, FreedBitmapStorageServesAPixelBufferAndBack) {
  // The store's bitmaps and the pixel buffers share one heap: a block freed
  // by one is granted, zero-filled, to the other.
  FreeAllImages();
  ASSERT_NE(CreateImage(1, 2000, 1000, 32), nullptr);
  std::uint8_t* bits = ImageBitmap(1)->bits.get();
  // A nonzero mark, so that the zero read after reuse shows a zero fill.
  bits[0] = 0xFF;
  FreeImage(1);
  Pixel* buffer = AllocatePixelBuffer(PixelBufferBytes(2000, 1000));
  ASSERT_EQ(static_cast<void*>(buffer), static_cast<void*>(bits));
  EXPECT_EQ(buffer[0], 0u);
  buffer[1] = 0xFFFFFFFFu;
  FreePixelBuffer(buffer);
  // A smaller bitmap takes back the same block, and the word the buffer dirtied reads as zero
  // again.
  ASSERT_NE(CreateImage(1, 1500, 1000, 32), nullptr);
  EXPECT_EQ(ImageBitmap(1)->bits.get(), bits);
  EXPECT_EQ(ImageBitmap(1)->bits[4], 0);
}

}  // namespace
}  // namespace mirelight::platform

// The stages on images in the store, with the (fake) desktop not started:
// the progress window cannot open, so the search runs without it, as after a
// failed window.
#include "app/stages.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/program.h"
#include "app/shared_values.h"
#include "platform/image_store.h"
#include "platform/threads.h"
#include "tests/support/image_store_fixture.h"
#include "tests/support/stereogram.h"

namespace mirelight {
namespace {

using platform::CreateImage;
using platform::ImageDepth;
using platform::ImageExists;
using platform::ImageHeight;
using platform::ImageWidth;

std::vector<Pixel> ImagePixels(std::int32_t number) {
  std::vector<Pixel> pixels(static_cast<std::size_t>(ImageWidth(number)) * ImageHeight(number));
  platform::GetImagePixels(number, pixels.data());
  return pixels;
}

void PutImage(std::int32_t number, int width, int height, int depth,
              const std::vector<Pixel>& pixels) {
  ASSERT_NE(CreateImage(number, width, height, depth), nullptr);
  platform::SetImagePixels(pixels.data(), number);
}

// Releases the stage threads' handles, as the program's shutdown does.
class ReleaseThreadsAtEnd : public ::testing::Environment {
 public:
  void TearDown() override { platform::ReleaseAllThreads(); }
};
const auto* const release_at_end = ::testing::AddGlobalTestEnvironment(new ReleaseThreadsAtEnd);

using StagesTest = testing::EmptyImageStore;

TEST_F(StagesTest, RunStageRunsOnAnotherThreadAndWaits) {
  static std::thread::id ran_on;
  static std::int32_t got = 0;
  RunStage(
      [](std::int32_t argument) -> std::int32_t {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ran_on = std::this_thread::get_id();
        got = argument;
        return 0;
      },
      41);
  EXPECT_EQ(got, 41);
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST_F(StagesTest, APassRevealsTheShape) {
  struct Case {
    int width, height, period, depth, revealed_depth;
  };
  // The search covers shifts W/16 .. W/4.
  const Case cases[] = {{320, 60, 40, 24, 24}, {256, 40, 57, 32, 32}, {200, 30, 33, 8, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const auto source =
        testing::MakeStereogram(c.width, c.height, c.period, {c.width / 2, 5, c.width / 2 + 30, 20},
                                4, 7, c.depth == 8 ? testing::Dots::kGrey : testing::Dots::kColour);
    PutImage(0, c.width, c.height, c.depth, source);
    const std::vector<Pixel> stored = ImagePixels(0);  // as the store holds it at its depth
    ProgramValues().DetectedPeriod = 0;
    ProgramValues().ProgressPercent = 100;  // as a previous pass leaves it

    RunStage(AnalysisStage, 0);
    EXPECT_EQ(ProgramValues().StatusText, "Analyzing image...");
    EXPECT_EQ(ProgramValues().DetectedPeriod, c.period);
    EXPECT_EQ(ProgramValues().ProgressPercent.load(), 100);

    RunStage(DifferenceStage, 0);
    ASSERT_TRUE(ImageExists(1));
    EXPECT_EQ(ImageWidth(1), c.width - c.period);
    EXPECT_EQ(ImageHeight(1), c.height);
    EXPECT_EQ(ImageDepth(1), c.revealed_depth);
    std::vector<Pixel> expected(static_cast<std::size_t>(c.width - c.period) * c.height);
    ImageDescriptor source_descriptor{
        const_cast<Pixel*>(stored.data()), static_cast<std::int16_t>(c.width),
        static_cast<std::int16_t>(c.height), static_cast<std::int8_t>(c.depth)};
    MakeDifferenceImage(source_descriptor, c.period, expected.data());
    EXPECT_EQ(ImagePixels(1), expected);

    platform::FreeImage(0);
    std::vector<Pixel> stretched = expected;
    const bool will_stretch =
        StretchLevels(stretched.data(), static_cast<std::int32_t>(stretched.size()));
    EXPECT_EQ(LevelStage(1), will_stretch ? 1 : 0);
    EXPECT_EQ(ImagePixels(1), will_stretch ? stretched : expected);
  }
}

TEST_F(StagesTest, NoImageLeavesEverythingAsItWas) {
  ProgramValues().DetectedPeriod = 17;
  ProgramValues().StatusText = "";
  ProgramValues().BufferRefused = false;
  RunStage(AnalysisStage, 0);
  EXPECT_EQ(ProgramValues().StatusText, "Analyzing image...");
  EXPECT_EQ(ProgramValues().DetectedPeriod, 17);
  RunStage(DifferenceStage, 0);
  EXPECT_FALSE(ImageExists(1));
  EXPECT_EQ(LevelStage(1), 0);
  EXPECT_EQ(LevelStage(-1), 0);
  EXPECT_FALSE(ProgramValues().BufferRefused) << "no picture asked for no buffer";
}

TEST_F(StagesTest, AStageThatGetsNoBufferSaysSo) {
  const auto source = testing::MakeStereogram(64, 8, 10, {0, 0, 0, 0}, 0, 3);
  const Stage stages[] = {AnalysisStage, DifferenceStage};
  for (const Stage stage : stages) {
    PutImage(0, 64, 8, 24, source);
    ProgramValues().DetectedPeriod = 10;
    ProgramValues().BufferRefused = false;
    const PixelBufferRefusal refusal;
    RunStage(stage, 0);
    EXPECT_TRUE(ProgramValues().BufferRefused);
    EXPECT_FALSE(ImageExists(1));
  }
  PutImage(1, 64, 8, 24, source);
  const std::vector<Pixel> stored = ImagePixels(1);
  ProgramValues().BufferRefused = false;
  {
    const PixelBufferRefusal refusal;
    EXPECT_EQ(LevelStage(1), 0);
  }
  EXPECT_TRUE(ProgramValues().BufferRefused);
  EXPECT_EQ(ImagePixels(1), stored) << "the image is left as it was";
}

TEST_F(StagesTest, APassWhoseStageGetsNoBufferEndsWithoutARevealedImage) {
  const auto source = testing::MakeStereogram(64, 8, 10, {0, 0, 0, 0}, 0, 3);
  PutImage(0, 64, 8, 24, source);
  ProgramValues().DetectedPeriod = 10;  // the difference stage could make an image
  {
    const PixelBufferRefusal refusal;
    EXPECT_FALSE(ProcessSourceImage());
  }
  EXPECT_FALSE(ImageExists(0));
  EXPECT_FALSE(ImageExists(1));
  PutImage(0, 64, 8, 24, source);
  EXPECT_TRUE(ProcessSourceImage()) << "the flag is the pass's own";
  EXPECT_TRUE(ImageExists(1));
}

TEST_F(StagesTest, PeriodOutsideTheImageMakesNoRevealedImage) {
  const auto source = testing::MakeStereogram(64, 8, 10, {0, 0, 0, 0}, 0, 3);
  PutImage(0, 64, 8, 24, source);
  ProgramValues().BufferRefused = false;
  for (const std::int32_t period : {64, 65, 100000, -1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(period);
    ProgramValues().DetectedPeriod = period;
    RunStage(DifferenceStage, 0);
    EXPECT_FALSE(ImageExists(1));
  }
  EXPECT_FALSE(ProgramValues().BufferRefused) << "no buffer of no bytes is no refusal";
  ProgramValues().DetectedPeriod = 63;  // the widest period that leaves a column
  RunStage(DifferenceStage, 0);
  EXPECT_EQ(ImageWidth(1), 1);
}

TEST_F(StagesTest, SearchWithoutAcceptedShiftKeepsThePreviousPeriod) {
  // A flat image: every score is 0, no shift is accepted. On the first pass
  // the period is 0 and the revealed image is the source's width, all black.
  const std::vector<Pixel> flat(100 * 10, 0x00336699u);
  PutImage(0, 100, 10, 24, flat);
  ProgramValues().DetectedPeriod = 0;
  RunStage(AnalysisStage, 0);
  EXPECT_EQ(ProgramValues().DetectedPeriod, 0);
  RunStage(DifferenceStage, 0);
  ASSERT_EQ(ImageWidth(1), 100);
  EXPECT_EQ(ImagePixels(1), std::vector<Pixel>(100 * 10, 0));
  // Channel limits all equal: the level stage leaves the image alone.
  EXPECT_EQ(LevelStage(1), 0);
  EXPECT_EQ(ImagePixels(1), std::vector<Pixel>(100 * 10, 0));
}

TEST_F(StagesTest, NarrowImagesEndTheSearchAt100) {
  for (const int width : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(width);
    PutImage(0, width, 3, 24, std::vector<Pixel>(width * 3, 0x00102030u));
    ProgramValues().ProgressPercent = 0;
    RunStage(AnalysisStage, 0);
    EXPECT_EQ(ProgramValues().ProgressPercent.load(), 100);
  }
}

TEST_F(StagesTest, EndOfAPassKeepsATypicalPicturesBlocksAndNoMoreThanTheBound) {
  // The blocks of a pass, in the stages' order: the source, the analysis
  // buffer, the difference stage's two buffers and the revealed image, the
  // level stage's buffer. A 12-megapixel picture's are all kept for the next
  // pass; after a wide picture the heap keeps no more than the bound.
  struct Case {
    int width, height;
    bool all_kept;
  };
  const Case cases[] = {{4000, 3000, true}, {1024, 768, true}, {32000, 4000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ReleaseCachedPixelBuffers();
    const int revealed_width = c.width - c.width / 8;
    ASSERT_NE(CreateImage(0, c.width, c.height, 24), nullptr);
    FreePixelBuffer(AllocatePixelBuffer(PixelBufferBytes(c.width, c.height)));
    Pixel* source = AllocatePixelBuffer(PixelBufferBytes(c.width, c.height));
    Pixel* revealed = AllocatePixelBuffer(PixelBufferBytes(revealed_width, c.height));
    ASSERT_NE(source, nullptr);
    ASSERT_NE(revealed, nullptr);
    FreePixelBuffer(source);
    ASSERT_NE(CreateImage(1, revealed_width, c.height, 24), nullptr);
    FreePixelBuffer(revealed);
    platform::FreeImage(0);
    FreePixelBuffer(AllocatePixelBuffer(PixelBufferBytes(revealed_width, c.height)));

    platform::FreeImage(1);
    const std::int64_t before = KeptPixelBufferBytes();
    EndPass();
    const std::int64_t after = KeptPixelBufferBytes();
    EXPECT_LE(after, kKeptPixelBufferBound);
    if (c.all_kept) {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_LT(after, before);
    }
    ASSERT_NE(CreateImage(1, 1, 1, 24), nullptr);
    EndPass();
    EXPECT_FALSE(ImageExists(1));
  }
}

}  // namespace
}  // namespace mirelight

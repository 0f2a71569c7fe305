// FileExists and LoadSourceImage: the existence test and the two routes by
// which a file becomes image 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loading/loading.h"
#include "loading/picture_fallback.h"
#include "platform/files.h"
#include "platform/image_store.h"
#include "system_memory/available_memory.h"
#include "tests/support/image_store_fixture.h"
#include "tests/support/library_fixtures.h"

namespace mirelight {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string OwnFixture(const std::string& name) {
  return std::string(MIRELIGHT_FIXTURE_DIR) + "/own/" + name;
}

std::string WriteTemp(const std::string& name, const Bytes& bytes) {
  return testing::WriteTempFile("source_" + name, bytes);
}

// A 2 x 1 GIF (red, blue), which only the picture reader reads.
const Bytes kGif = {'G',  'I', 'F',  '8',  '9', 'a', 2, 0, 1,    0,
                    0x80, 0,   0,    0xFF, 0,   0,   0, 0, 0xFF,     // global palette: red, blue
                    0x2C, 0,   0,    0,    0,   2,   0, 1, 0,    0,  // image descriptor
                    2,    2,   0x44, 0x0A, 0,   0x3B};

using LoadSourceImageTest = testing::EmptyImageStore;

TEST_F(LoadSourceImageTest, FileExistsPassesFilesAndDirectories) {
  const std::string empty = WriteTemp("empty", {});
  const std::string three = WriteTemp("three", {1, 2, 3});
  EXPECT_EQ(platform::FileSizeQuery("/nonexistent/mirelight"), -1);
  EXPECT_EQ(platform::FileSizeQuery(""), -1);
  EXPECT_EQ(platform::FileSizeQuery(nullptr), -1);
  EXPECT_EQ(platform::FileSizeQuery(::testing::TempDir().c_str()), -2);
  EXPECT_EQ(platform::FileSizeQuery("/"), -2);
  EXPECT_EQ(platform::FileSizeQuery(empty.c_str()), 0);
  EXPECT_EQ(platform::FileSizeQuery(three.c_str()), 3);

  EXPECT_EQ(FileExists("/nonexistent/mirelight"), 0);
  EXPECT_EQ(FileExists(""), 0);
  EXPECT_EQ(FileExists(::testing::TempDir().c_str()), 1);
  EXPECT_EQ(FileExists(empty.c_str()), 1);
  EXPECT_EQ(FileExists(three.c_str()), 1);
}

TEST_F(LoadSourceImageTest, TheFileLoaderComesFirst) {
  // An 8-bit bitmap keeps its depth: the fallback would have made 24 bits.
  LoadSourceImage(OwnFixture("bmp_8.bmp").c_str());
  ASSERT_TRUE(platform::ImageExists(0));
  EXPECT_EQ(platform::ImageDepth(0), 8);
  LoadSourceImage(OwnFixture("ico_png.ico").c_str());
  EXPECT_EQ(platform::ImageWidth(0), 48);
  EXPECT_EQ(platform::ImageDepth(0), 32);
  LoadSourceImage(OwnFixture("tga_16.tga").c_str());
  EXPECT_EQ(platform::ImageWidth(0), 13);
}

TEST_F(LoadSourceImageTest, TheFallbackTakesWhatTheLoaderRefuses) {
  LoadSourceImage(WriteTemp("two.gif", kGif).c_str());
  ASSERT_TRUE(platform::ImageExists(0));
  EXPECT_EQ(platform::ImageWidth(0), 2);
  EXPECT_EQ(platform::ImageHeight(0), 1);
  EXPECT_EQ(platform::ImageDepth(0), 24);
  Pixel pixels[2] = {};
  platform::GetImagePixels(0, pixels);
  EXPECT_EQ(pixels[0], 0xFF0000u);
  EXPECT_EQ(pixels[1], 0x0000FFu);
}

// A pass of three pixel words a pixel, whatever the depth.
std::int64_t ThreeWordsAPixel(std::int32_t width, std::int32_t height, std::int32_t) {
  return std::int64_t{width} * height * 12;
}

TEST_F(LoadSourceImageTest, PicturesWhosePassTheProcessCannotHoldAreRefusedForMemory) {
  // One file per route that makes a source bitmap: the bitmap reader, the
  // icon reader (PNG and bitmap images), the decoder list, the fallback.
  const std::string paths[] = {OwnFixture("bmp_8.bmp"), OwnFixture("ico_png.ico"),
                               OwnFixture("ico_dib.ico"), OwnFixture("tga_16.tga"),
                               WriteTemp("fits.gif", kGif)};
  const platform::PassMemoryModel before = platform::SetPassMemoryModel(ThreeWordsAPixel);
  for (const std::string& path : paths) {
    EXPECT_EQ(LoadSourceImage(path.c_str()), platform::LoadOutcome::kLoaded) << path;
    ASSERT_TRUE(platform::ImageExists(0)) << path;
    const std::int32_t width = platform::ImageWidth(0), height = platform::ImageHeight(0);
    const std::int32_t depth = platform::ImageDepth(0);
    {
      // Less than the smallest picture's pass: no route may make any bitmap
      // (an icon's smaller images and the fallback's 24-bit one included).
      const AvailableMemoryOverride low(11);
      EXPECT_EQ(LoadSourceImage(path.c_str()), platform::LoadOutcome::kNoMemory) << path;
      EXPECT_FALSE(platform::ImageExists(0)) << path;
    }
    const AvailableMemoryOverride enough(ThreeWordsAPixel(width, height, depth));
    EXPECT_EQ(LoadSourceImage(path.c_str()), platform::LoadOutcome::kLoaded) << path;
    EXPECT_TRUE(platform::ImageExists(0)) << path;
    EXPECT_EQ(platform::ImageDepth(0), depth) << path;
  }
  platform::SetPassMemoryModel(before);
}

TEST_F(LoadSourceImageTest, UnusableNamesLeaveImageZeroEmpty) {
  const std::string names[] = {
      "/nonexistent/mirelight.bmp",
      "",
      ::testing::TempDir(),
      WriteTemp("empty.bmp", {}),
      WriteTemp("text.bmp", {'B', 'M', ' ', 'n',  'o', 't', ' ', 'a', ' ', 'b', 'i', 't',
                             'm', 'a', 'p', '\n', 'a', 't', ' ', 'a', 'l', 'l', '\n'}),
      WriteTemp("text.txt", {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'}),
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_NE(platform::CreateImage(0, 4, 4), nullptr);
    LoadSourceImage(name.c_str());
    EXPECT_FALSE(platform::ImageExists(0));
  }
}

TEST_F(LoadSourceImageTest, ANameThatExistsButCannotBeReadGivesNoPicture) {
  // A directory passes FileExists, and the system reads no bytes from it
  // (nor from a named pipe, tests/platform/posix): the source route leaves
  // image 0 empty, the fallback alone leaves it as it was.
  const std::string folder = ::testing::TempDir();
  ASSERT_EQ(FileExists(folder.c_str()), 1);
  ASSERT_NE(platform::CreateImage(0, 2, 2), nullptr);
  LoadSourceImage(folder.c_str());
  EXPECT_FALSE(platform::ImageExists(0));
  ASSERT_NE(platform::CreateImage(0, 2, 2), nullptr);
  EXPECT_EQ(LoadPictureFallbackAt(0, folder.c_str(), 96, 96), nullptr);
  EXPECT_TRUE(platform::ImageExists(0));
}

}  // namespace
}  // namespace mirelight

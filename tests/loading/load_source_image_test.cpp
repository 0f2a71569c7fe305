// FileExists and LoadSourceImage: the existence test and the two routes by
// which a file becomes image 0.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "loading/loading.h"
#include "loading/picture_fallback.h"
#include "platform/files.h"
#include "platform/image_store.h"
#include "processing/available_memory.h"
#include "tests/support/image_store_fixture.h"
#include "tests/support/library_fixtures.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

TEST_F(LoadSourceImageTest, PicturesWhosePassTheMachineCannotHoldAreRefused) {
  // One file per route that makes a source bitmap: the bitmap reader, the
  // icon reader (PNG and bitmap images), the decoder list, the fallback.
  const std::string paths[] = {OwnFixture("bmp_8.bmp"), OwnFixture("ico_png.ico"),
                               OwnFixture("ico_dib.ico"), OwnFixture("tga_16.tga"),
                               WriteTemp("fits.gif", kGif)};
  for (const std::string& path : paths) {
    LoadSourceImage(path.c_str());
    ASSERT_TRUE(platform::ImageExists(0)) << path;
    const std::int32_t width = platform::ImageWidth(0), height = platform::ImageHeight(0);
    const std::int32_t depth = platform::ImageDepth(0);
    const std::int64_t needed =
        platform::PassPeakBytes(width, height, depth) + platform::kPassMemoryMargin;
    {
      // Nothing beyond the margin: no route may make any bitmap (an icon's
      // smaller images and the fallback's 24-bit one included).
      const AvailableMemoryOverride low(platform::kPassMemoryMargin);
      LoadSourceImage(path.c_str());
      EXPECT_FALSE(platform::ImageExists(0)) << path;
    }
    const AvailableMemoryOverride enough(needed);
    LoadSourceImage(path.c_str());
    EXPECT_TRUE(platform::ImageExists(0)) << path;
    EXPECT_EQ(platform::ImageDepth(0), depth) << path;
  }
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

#ifndef _WIN32
// Windows keeps its named pipes out of the file system's folders.
TEST_F(LoadSourceImageTest, NamedPipesAreRefusedWithoutWaitingForAWriter) {
  // A named pipe passes FileExists like any other name; opening it for
  // reading must not wait for a writer that never comes.
  const std::string fifo = ::testing::TempDir() + "mirelight_source_fifo";
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(FileExists(fifo.c_str()), 1);
  const auto refused = [&](auto load) {
    auto done = std::async(std::launch::async, load);
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return done.get();
    // Stuck in the open: a writer releases it so the test can fail instead
    // of hanging.
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    done.wait();
    if (writer >= 0) close(writer);
    return false;
  };
  EXPECT_TRUE(refused([&] {
    if (platform::CreateImage(0, 2, 2) == nullptr) return false;
    LoadSourceImage(fifo.c_str());
    return !platform::ImageExists(0);
  }));
  EXPECT_TRUE(refused([&] {
    if (platform::CreateImage(0, 2, 2) == nullptr) return false;
    return LoadPictureFallbackAt(0, fifo.c_str(), 96, 96) == nullptr && platform::ImageExists(0);
  }));
  unlink(fifo.c_str());
}
#endif

}  // namespace
}  // namespace mirelight

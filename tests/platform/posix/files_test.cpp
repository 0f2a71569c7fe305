// LoadImageFile: a file's bytes read once by this system, then the file
// loader over them.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/image_store.h"

namespace mirelight::platform {
namespace {

std::string Fixture(const std::string& name) {
  return std::string(MIRELIGHT_FIXTURE_DIR) + "/own/" + name;
}

class FilesTest : public ::testing::Test {
 protected:
  void TearDown() override { FreeAllImages(); }
};

TEST_F(FilesTest, LoadingFreesWhatTheNumberHeld) {
  ASSERT_NE(CreateImage(0, 5, 5), nullptr);
  EXPECT_EQ(LoadImageFile(0, "/nonexistent/mirelight.bmp"), nullptr);
  EXPECT_FALSE(ImageExists(0));
  ASSERT_NE(CreateImage(0, 5, 5), nullptr);
  EXPECT_EQ(LoadImageFile(0, ::testing::TempDir().c_str()), nullptr);  // a directory
  EXPECT_FALSE(ImageExists(0));
  // A named pipe is no file: refused at once instead of waiting for a writer.
  const std::string fifo = ::testing::TempDir() + "mirelight_fifo";
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(LoadImageFile(0, fifo.c_str()), nullptr);
  unlink(fifo.c_str());
  EXPECT_EQ(LoadImageFile(0, ""), nullptr);
  EXPECT_EQ(LoadImageFile(0, nullptr), nullptr);
  // Any number of the store can be loaded, not only the source image.
  EXPECT_NE(LoadImageFile(3, Fixture("bmp_24.bmp").c_str()), nullptr);
  EXPECT_EQ(LoadImageFile(kImageSlots, Fixture("bmp_24.bmp").c_str()), nullptr);
}

}  // namespace
}  // namespace mirelight::platform

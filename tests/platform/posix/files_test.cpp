// The POSIX files: LoadImageFile, a file's bytes read once, then the file
// loader over them, and named pipes, which are no files.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "platform/image_store.h"
#include "tests/support/image_store_fixture.h"

namespace mirelight::platform {
namespace {

std::string Fixture(const std::string& name) {
  return std::string(MIRELIGHT_FIXTURE_DIR) + "/own/" + name;
}

using FilesTest = testing::EmptyImageStore;

TEST_F(FilesTest, LoadingFreesWhatTheNumberHeld) {
  ASSERT_NE(CreateImage(0, 5, 5), nullptr);
  EXPECT_EQ(LoadImageFile(0, "/nonexistent/mirelight.bmp"), nullptr);
  EXPECT_FALSE(ImageExists(0));
  ASSERT_NE(CreateImage(0, 5, 5), nullptr);
  EXPECT_EQ(LoadImageFile(0, ::testing::TempDir().c_str()), nullptr);  // a directory
  EXPECT_FALSE(ImageExists(0));
  EXPECT_EQ(LoadImageFile(0, ""), nullptr);
  EXPECT_EQ(LoadImageFile(0, nullptr), nullptr);
  // Any number of the store can be loaded, not only the source image.
  EXPECT_NE(LoadImageFile(3, Fixture("bmp_24.bmp").c_str()), nullptr);
  EXPECT_EQ(LoadImageFile(kImageSlots, Fixture("bmp_24.bmp").c_str()), nullptr);
}

TEST_F(FilesTest, NamedPipesAreRefusedWithoutWaitingForAWriter) {
  // A named pipe passes the size query like any other name (FileExists
  // takes it); opening it for reading must not wait for a writer that never
  // comes.
  const std::string fifo = ::testing::TempDir() + "mirelight_fifo";
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_NE(FileSizeQuery(fifo.c_str()), -1);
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
    const FileBytes file = ReadFileBytes(fifo.c_str());
    return file.data == nullptr && file.size == 0;
  }));
  // The loading routes get nothing from it: the number is freed.
  EXPECT_TRUE(refused([&] {
    if (CreateImage(0, 2, 2) == nullptr) return false;
    return LoadImageFile(0, fifo.c_str()) == nullptr && !ImageExists(0);
  }));
  unlink(fifo.c_str());
}

}  // namespace
}  // namespace mirelight::platform

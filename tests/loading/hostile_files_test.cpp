// Hostile files through LoadSourceImage: each is refused, or loads as a
// picture of the size it announces (or of the rows its data hold); a file the
// loader refuses for a limit is refused by the picture fallback on its own
// too.
#include "tests/support/hostile_files.h"

#include <gtest/gtest.h>

#include "loading/loading.h"
#include "loading/picture_fallback.h"
#include "platform/image_store.h"
#include "tests/support/image_store_fixture.h"
#include "tests/support/library_fixtures.h"

namespace mirelight {
namespace {

using mirelight::testing::Bytes;
using mirelight::testing::WriteTempFile;

using HostileFiles = testing::EmptyImageStore;

TEST_F(HostileFiles, EachIsRefusedOrLoadsAtItsAnnouncedSize) {
  for (const testing::HostileFile& file : testing::HostileFiles(96, 64)) {
    SCOPED_TRACE(file.name);
    const std::string path = WriteTempFile("mirelight_hostile", file.bytes);
    ASSERT_NE(platform::CreateImage(0, 4, 4), nullptr);
    LoadSourceImage(path.c_str());
    EXPECT_EQ(platform::ImageExists(0), file.loads);
    if (file.loads) {
      EXPECT_EQ(platform::ImageWidth(0), file.width);
      EXPECT_EQ(platform::ImageHeight(0), file.height);
    } else if (!file.decoders_only) {
      EXPECT_EQ(LoadPictureFallbackAt(0, path.c_str(), 96, 96), nullptr);
      EXPECT_FALSE(platform::ImageExists(0));
    }
  }
}

TEST_F(HostileFiles, TheFallbackRefusesWhatTheJpegDecoderRefusesForALimit) {
  // The file loader answers for its JPEG decoder.
  for (const Bytes& bytes : testing::JpegsOverTheLimits()) {
    EXPECT_EQ(platform::LoadImageBytes(0, bytes.data(), bytes.size()),
              platform::LoadOutcome::kOverLimit);
    EXPECT_EQ(LoadPictureBytesAt(0, bytes.data(), bytes.size(), 96, 96), nullptr);
  }
  // The same pictures within the limits load by both routes.
  const Bytes within = testing::JpegAtTheScanLimit(64, 64);
  EXPECT_NE(LoadPictureBytesAt(0, within.data(), within.size(), 96, 96), nullptr);
  EXPECT_EQ(platform::LoadImageBytes(0, within.data(), within.size()),
            platform::LoadOutcome::kLoaded);
}

}  // namespace
}  // namespace mirelight

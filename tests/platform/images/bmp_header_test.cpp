// The rules of device-independent bitmaps (platform/images/formats/bmp_header.h):
// the info header's fields and what a bitmap file's data can fill.
#include "platform/images/formats/bmp_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/hostile_files.h"
#include "tests/support/library_fixtures.h"

namespace mirelight::platform {
namespace {

using testing::Bytes;

Bytes Own(const char* name) {
  return testing::ReadFileBytes(std::string(MIRELIGHT_FIXTURE_DIR) + "/own/" + name);
}

TEST(DibHeader, CoreAndInfoHeadersGiveTheSameFields) {
  for (const char* name : {"bmp_core_24.bmp", "bmp_24.bmp", "bmp_24_topdown.bmp"}) {
    const Bytes bmp = Own(name);
    DibHeader h;
    ASSERT_TRUE(ParseDibHeader(bmp.data() + kBmpFileHeaderBytes, bmp.size() - 14, &h)) << name;
    EXPECT_EQ(h.width, 13) << name;
    EXPECT_EQ(h.height, 7) << name;
    EXPECT_EQ(h.bits, 24u) << name;
    EXPECT_EQ(h.compression, kDibRgb) << name;
    EXPECT_EQ(h.top_down, std::string(name) == "bmp_24_topdown.bmp") << name;
  }
  // Too few bytes for the sides and depth, or a size that is no header's.
  Bytes header(40, 0);
  header[0] = 40;
  DibHeader h;
  EXPECT_TRUE(ParseDibHeader(header.data(), 16, &h));
  EXPECT_FALSE(ParseDibHeader(header.data(), 15, &h));
  header[0] = 13;
  EXPECT_FALSE(ParseDibHeader(header.data(), header.size(), &h));
}

TEST(BmpFileCheck, TheFillableRowsAreThoseTheDataHold) {
  // 13 x 7 at 24 bits: rows of 39 bytes padded to 40, the last one's padding
  // at the very end.
  const Bytes bmp = Own("bmp_24.bmp");
  const struct {
    std::size_t cut;
    std::int64_t rows;
  } cases[] = {{0, 7}, {1, 7}, {2, 6}, {41, 6}, {42, 5}, {6 * 40 + 1, 1}, {6 * 40 + 2, 0}};
  for (const auto& c : cases) {
    const BmpFileFacts facts = BmpFileCheck(bmp.data(), bmp.size() - c.cut);
    EXPECT_TRUE(facts.readable) << c.cut;
    EXPECT_EQ(facts.width, 13);
    EXPECT_EQ(facts.height, 7);
    EXPECT_EQ(facts.fillable_rows, c.rows) << c.cut;
  }
  // Run-length data of 2 bytes reach the bottom row alone.
  const Bytes rle = testing::RleBitmap(32767, 16383, {0, 1});
  const BmpFileFacts facts = BmpFileCheck(rle.data(), rle.size());
  EXPECT_TRUE(facts.readable);
  EXPECT_EQ(facts.height, 16383);
  EXPECT_EQ(facts.fillable_rows, 1);
  // A size the store cannot hold, and an info header past the end.
  Bytes wide = bmp;
  wide[18 + 2] = 1;  // 65536 + 13 across
  EXPECT_FALSE(BmpFileCheck(wide.data(), wide.size()).readable);
  EXPECT_FALSE(BmpFileCheck(bmp.data(), 14 + 39).readable);
}

}  // namespace
}  // namespace mirelight::platform

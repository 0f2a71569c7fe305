// The rules of icon files (platform/images/formats/ico_header.h) on hostile
// directories and images and the nearest legitimate ones.
#include "platform/images/formats/ico_header.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/hostile_files.h"

namespace mirelight {
namespace {

using mirelight::testing::Bytes;

TEST(IconLimits, EveryImageWithinTheFileIsChecked) {
  using platform::IconWithinLimits;
  struct Case {
    const char* name;
    Bytes bytes;
    bool within;
  };
  Bytes second = testing::IconAnnouncing(16, 16);
  // A second directory entry, pointing at a header of 40000 x 40000 after the first image.
  second[4] = 2;
  const Bytes big = testing::IconAnnouncing(40000, 40000);
  second.insert(second.begin() + 22, {0, 0, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 78, 0, 0, 0});
  second[6 + 12] = 38;  // the first image moves past the second entry
  second.insert(second.end(), big.begin() + 22, big.end());
  Bytes outside = testing::IconAnnouncing(40000, 40000);
  outside[6 + 12] = 0xF0;  // the image starts past the end of the file
  const Case cases[] = {
      {"256 x 256", testing::IconAnnouncing(256, 256), true},
      {"32767 x 16383", testing::IconAnnouncing(32767, 16383), true},
      {"40000 x 40000", testing::IconAnnouncing(40000, 40000), false},
      {"32767 x 32767", testing::IconAnnouncing(32767, 32767), false},
      {"a second image of 40000 x 40000", second, false},
      {"an image outside the file", outside, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IconWithinLimits(c.bytes.data(), c.bytes.size()), c.within) << c.name;
  }
}

TEST(IconChecks, TheDirectoryAndEveryImageLieWithinTheFile) {
  using platform::IconEntriesWithinFile;
  struct Case {
    const char* name;
    Bytes bytes;
    bool within;
  };
  const Bytes whole = testing::IconClaimingEntries(1, 0);
  Bytes long_entry = whole;
  long_entry[6 + 10] = 1;  // the image's bytes reach past the end
  Bytes rows_missing = whole;
  rows_missing.resize(rows_missing.size() - 64 - 1);  // the mask and a byte of the colours
  rows_missing[6 + 8] = static_cast<std::uint8_t>(rows_missing.size() - 22);
  rows_missing[6 + 9] = static_cast<std::uint8_t>((rows_missing.size() - 22) >> 8);
  const Case cases[] = {
      {"one whole image", whole, true},
      {"no entries", testing::IconClaimingEntries(0, 0), false},
      {"a directory past the end", testing::IconClaimingEntries(55107, 4100), false},
      {"an image past the end", long_entry, false},
      {"an image without all its colour rows", rows_missing, false},
      {"images announcing rows they do not hold", testing::IconOfManyEntries(3, 64, 64), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IconEntriesWithinFile(c.bytes.data(), c.bytes.size()), c.within) << c.name;
  }
  // Without its mask rows the image still holds its colours.
  Bytes no_mask = whole;
  no_mask.resize(no_mask.size() - 64);
  no_mask[6 + 8] = static_cast<std::uint8_t>(no_mask.size() - 22);
  no_mask[6 + 9] = static_cast<std::uint8_t>((no_mask.size() - 22) >> 8);
  EXPECT_TRUE(IconEntriesWithinFile(no_mask.data(), no_mask.size()));
}

TEST(IconChecks, APngImageMustBeLargeEnoughToInflateToItsRows) {
  // 4096 x 4096 truecolour: 50 MB of rows, which 50 KB of deflate data can
  // hold, and 40 KB cannot.
  for (const std::uint16_t stored : {50000, 40000}) {
    const Bytes icon = testing::IconOf(testing::Png(4096, 4096, testing::StoredZeros(stored)));
    const std::uint8_t* image = icon.data() + 22;
    EXPECT_EQ(platform::IconImageHoldsItsRows(image, icon.size() - 22), stored == 50000) << stored;
    EXPECT_EQ(platform::IconEntriesWithinFile(icon.data(), icon.size()), stored == 50000);
  }
}

TEST(IconChecks, TheDirectoryIsAnIconsWithinTheFile) {
  const Bytes whole = testing::IconClaimingEntries(1, 0);
  EXPECT_TRUE(platform::IsIconDirectory(whole.data(), whole.size()));
  const struct {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  } cases[] = {{"reserved", 0, 1}, {"a cursor", 2, 2}, {"no entries", 4, 0}, {"two entries", 4, 2}};
  for (const auto& c : cases) {
    Bytes changed = whole;
    changed[c.at] = c.value;
    if (c.value == 2 && c.at == 4) changed.resize(6 + 16 + 15);  // the second entry cut short
    EXPECT_FALSE(platform::IsIconDirectory(changed.data(), changed.size())) << c.name;
  }
}

}  // namespace
}  // namespace mirelight

// The TGA acceptance: the whole header, as a TGA writer sets it.
#include "platform/images/formats/tga_header.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/images/formats/decoder.h"
#include "tests/support/hostile_files.h"
#include "tests/support/library_fixtures.h"

namespace mirelight::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A 2 x 1 uncompressed 24-bit picture, bottom origin.
Bytes Tga() {
  Bytes tga(kTgaHeaderBytes, 0);
  tga[2] = kTgaTruecolour;
  // Width and height are little-endian 16-bit fields, so setting only the low bytes 12 and 14
  // gives a width of 2 and a height of 1.
  tga[12] = 2;
  tga[14] = 1;
  tga[16] = 24;
  // Six bytes of pixel data, 2 pixels of 3 bytes each; the cases with an identification field or a
  // colour map use this length to tell what fits from what runs past the end.
  tga.insert(tga.end(), 6, 0x80);
  return tga;
}

// Only the verdict counts; the parsed header is thrown away.
bool Accepted(const Bytes& bytes) {
  TgaHeader header;
  return ReadTgaHeader(bytes.data(), bytes.size(), &header);
}

TEST(TgaHeader, EveryFieldMustBeOneAWriterSets) {
  // Each case changes the valid picture in one way. A 3-byte identification field fits in the 6
  // data bytes and a 7-byte one does not; a map of one 16-bit entry takes 2 bytes, while 3 entries
  // of 24 bits take 9; a first entry of 65535 with 2 entries numbers past 65535.
  const struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
    bool accepted;
  } cases[] = {
      {"as written", [](Bytes&) {}, true},
      {"run-length coded", [](Bytes& t) { t[2] = kTgaRunLengthTruecolour; }, true},
      {"an identification field", [](Bytes& t) { t[0] = 3; }, true},
      {"an identification field past the end", [](Bytes& t) { t[0] = 7; }, false},
      {"colour-map type 2", [](Bytes& t) { t[1] = 2; }, false},
      {"colour-map type 'h'", [](Bytes& t) { t[1] = 'h'; }, false},
      {"colour-mapped", [](Bytes& t) { t[2] = 1; }, false},
      {"greyscale", [](Bytes& t) { t[2] = 3; }, false},
      {"run-length greyscale", [](Bytes& t) { t[2] = 11; }, false},
      {"a map past the end", [](Bytes& t) { t[1] = 1, t[5] = 3, t[7] = 24; }, false},
      {"a map of 1 entry of 16 bits", [](Bytes& t) { t[1] = 1, t[5] = 1, t[7] = 16; }, true},
      {"a map of no entries", [](Bytes& t) { t[1] = 1, t[7] = 24; }, false},
      {"a map of entries of 8 bits", [](Bytes& t) { t[1] = 1, t[5] = 1, t[7] = 8; }, false},
      {"a map numbered past 65535",
       [](Bytes& t) { t[1] = 1, t[3] = 0xFF, t[4] = 0xFF, t[5] = 2, t[7] = 16; }, false},
      {"map fields without a map", [](Bytes& t) { t[7] = 24; }, false},
      {"a first map entry without a map", [](Bytes& t) { t[3] = 1; }, false},
      {"8 bits per pixel", [](Bytes& t) { t[16] = 8; }, false},
      {"15 bits per pixel", [](Bytes& t) { t[16] = 15; }, true},
      {"16 bits with 1 alpha bit", [](Bytes& t) { t[16] = 16, t[17] = 1; }, true},
      {"32 bits with 8 alpha bits", [](Bytes& t) { t[16] = 32, t[17] = 8; }, true},
      {"32 bits without alpha bits", [](Bytes& t) { t[16] = 32; }, true},
      {"24 bits with 8 alpha bits", [](Bytes& t) { t[17] = 8; }, false},
      {"32 bits with 4 alpha bits", [](Bytes& t) { t[16] = 32, t[17] = 4; }, false},
      {"top-right origin", [](Bytes& t) { t[17] = 0x30; }, true},
      {"interleaving bits", [](Bytes& t) { t[17] = 0x40; }, false},
      {"no width", [](Bytes& t) { t[12] = 0; }, false},
      {"no height", [](Bytes& t) { t[14] = 0; }, false},
      {"17 bytes", [](Bytes& t) { t.resize(17); }, false},
  };
  for (const Case& c : cases) {
    // A fresh copy each time, so no change carries into the next case.
    Bytes tga = Tga();
    c.change(tga);
    EXPECT_EQ(Accepted(tga), c.accepted) << c.name;
  }
}

TEST(TgaHeader, TheFixturesAreTakenAndTextIsNot) {
  for (const char* name :
       {"tga_16", "tga_16_rle", "tga_24", "tga_24_rle_top", "tga_32_rle", "tga_32_top"}) {
    const Bytes tga =
        testing::ReadFileBytes(std::string(MIRELIGHT_FIXTURE_DIR) + "/own/" + name + ".tga");
    EXPECT_TRUE(Accepted(tga)) << name;
  }
  for (const auto& [name, text] : testing::TextFiles()) {
    // In such a file byte 2, the image type, is a line feed, which is the value the TGA standard
    // gives run-length truecolour. The file is also long enough for a header, so the refusal has
    // to come from the other fields.
    ASSERT_TRUE(text[2] == '\n' && text.size() >= kTgaHeaderBytes) << name;
    EXPECT_FALSE(Accepted(text)) << name;
  }
}

}  // namespace
}  // namespace mirelight::platform

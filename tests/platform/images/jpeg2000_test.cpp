// The JPEG 2000 header walk on hand-written codestreams, and the decoder on
// codestreams whose data stop early.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/images/formats/decoder.h"
#include "platform/images/formats/jpeg2000_header.h"
#include "platform/images/load_budget.h"
#include "tests/support/codestreams.h"
#include "tests/support/library_fixtures.h"

namespace mirelight::platform {
namespace {

using testing::FlatJ2k;
using testing::J2kCod;
using testing::J2kCoding;
using testing::J2kLayout;
using Bytes = std::vector<std::uint8_t>;

// Runs the header walk over the whole buffer. The tests below judge three things from it: its
// verdict, the rows it finds covered by data, and where it finds a tile-part cut short.
CodestreamWalk Walk(const Bytes& bytes) {
  return WalkCodestream(bytes.data(), bytes.size());
}

// Builds a layout of square tiles, `tile` pixels on a side, with three components and the given
// coding, which defaults to J2kCoding's own defaults.
J2kLayout Layout(std::uint32_t width, std::uint32_t height, std::uint32_t tile,
                 J2kCoding coding = {}) {
  return {width, height, tile, tile, 3, coding};
}

TEST(Jpeg2000Header, BoundsTheWorkTheHeadersDescribeByTheBytesThatFollow) {
  // These codings are passed either as the layout's own or as the coding the packet data are
  // written for. A layout whose coding asks for more than the written data hold is expected to be
  // over the limit.
  const J2kCoding five_levels{};
  const J2kCoding two_levels{.levels = 2};
  const J2kCoding tiny_precincts{.precinct = 1};
  const J2kCoding no_packets{.layers = 0};
  const J2kCoding one_level_33{.levels = 33};
  // 32 levels are taken when their data are present and 33 are refused as damaged, so 32 is the
  // highest level count the walk accepts.
  const J2kCoding levels_32{.levels = 32};
  const J2kCoding many_layers{.layers = 65535};
  struct Case {
    const char* name;
    Bytes bytes;
    Verdict verdict;
  };
  // Tile counts come from rounding up. 1500 / 7 gives 215 tiles a side, 46225 in all. 255 x 255
  // one-pixel tiles make 65025, under 65535, while 256 x 256 make 65536 and are refused as
  // damaged.
  const Case cases[] = {
      {"one tile", FlatJ2k(Layout(96, 64, 96)), Verdict::kTaken},
      {"tiles of 32 x 32", FlatJ2k(Layout(96, 64, 32)), Verdict::kTaken},
      {"46225 tiles of 7 x 7 with their data", FlatJ2k(Layout(1500, 1500, 7, two_levels)),
       Verdict::kTaken},
      {"65025 tiles of one pixel, one of them written", FlatJ2k(Layout(255, 255, 1), 1),
       Verdict::kOverLimit},
      {"tiles beyond the standard's 65535", FlatJ2k(Layout(256, 256, 1), 1), Verdict::kDamaged},
      {"precincts of 2 x 2 on 8192 x 8192", FlatJ2k(Layout(8192, 8192, 8192, tiny_precincts)),
       Verdict::kOverLimit},
      // Every packet has its byte, but the records of its precincts take 1.7 GB.
      {"precincts of 2 x 2 on 1024 x 1024 with every packet",
       FlatJ2k(Layout(1024, 1024, 1024, tiny_precincts), -1, nullptr, {}, 1100000),
       Verdict::kOverLimit},
      {"13000 x 13000 without packets", FlatJ2k(Layout(13000, 13000, 13000), -1, &no_packets),
       Verdict::kOverLimit},
      {"32 levels, data for 5", FlatJ2k(Layout(96, 64, 96, levels_32), -1, &five_levels),
       Verdict::kOverLimit},
      {"32 levels with their data", FlatJ2k(Layout(96, 64, 96, levels_32)), Verdict::kTaken},
      {"33 levels", FlatJ2k(Layout(96, 64, 96, one_level_33)), Verdict::kDamaged},
      {"65535 layers, data for one", FlatJ2k(Layout(96, 64, 96, many_layers), -1, &five_levels),
       Verdict::kOverLimit},
      {"a tile-part COD of 2 x 2 precincts on 8192 x 8192",
       FlatJ2k(Layout(8192, 8192, 8192), -1, nullptr, J2kCod(tiny_precincts)), Verdict::kOverLimit},
      // Data for the tile's own 2 levels are too few for the main header's 5.
      {"a tile-part COD of 2 levels with their data",
       FlatJ2k(Layout(96, 64, 96), -1, &two_levels, J2kCod(two_levels)), Verdict::kTaken},
      {"a main header of 5 levels with data for 2", FlatJ2k(Layout(96, 64, 96), -1, &two_levels),
       Verdict::kOverLimit},
      {"40000 x 40000", FlatJ2k(Layout(40000, 40000, 40000)), Verdict::kOverLimit},
      {"no tile-part", FlatJ2k(Layout(96, 64, 96), 0), Verdict::kDamaged},
  };
  // The case name goes with each failure so the failing row of the table can be found.
  for (const Case& c : cases) {
    EXPECT_EQ(Walk(c.bytes).verdict, c.verdict) << c.name;
  }
}

// The counts run from 1 past 4 up to 16384, so both neighbours of the accepted pair and a count
// far beyond them are checked.
TEST(Jpeg2000Header, TakesOnlyThreeOrFourComponents) {
  for (int components : {1, 2, 3, 4, 5, 16384}) {
    J2kLayout layout = Layout(96, 64, 96);
    layout.components = components;
    const bool taken = components == 3 || components == 4;
    EXPECT_EQ(Walk(FlatJ2k(layout)).verdict, taken ? Verdict::kTaken : Verdict::kDamaged)
        << components;
  }
}

// 96 x 64 in 32-pixel tiles is three tiles across and two down. Rows count only once a whole row
// of tiles has data, so three written tile-parts give rows 0 to 31 and two give none.
TEST(Jpeg2000Header, RowsAreThoseOfWholeRowsOfTilesWithData) {
  const J2kLayout layout = Layout(96, 64, 32);
  // Padded tile-parts leave bytes for the tile-parts that are missing.
  const CodestreamWalk top = Walk(FlatJ2k(layout, 3, nullptr, {}, 64));
  EXPECT_EQ(top.verdict, Verdict::kTaken);
  EXPECT_EQ(top.rows.first, 0);
  EXPECT_EQ(top.rows.count, 32);
  const CodestreamWalk all = Walk(FlatJ2k(layout));
  EXPECT_EQ(all.rows.first, 0);
  EXPECT_EQ(all.rows.count, 64);
  EXPECT_EQ(Walk(FlatJ2k(layout, 2, nullptr, {}, 64)).rows.count, 0);
}

// Every prefix of the codestream, from empty to whole, must still be claimed as JPEG 2000 and must
// never report rows past the image's 64.
TEST(Jpeg2000Header, ACutCodestreamIsWalkedWithinItsBytes) {
  const Bytes whole = FlatJ2k(Layout(96, 64, 32), -1, nullptr, J2kCod({}));
  for (std::size_t size = 0; size <= whole.size(); ++size) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    const CodestreamWalk walk = Walk(cut);
    EXPECT_NE(walk.verdict, Verdict::kNotMine) << size;
    EXPECT_LE(walk.rows.first + walk.rows.count, 64) << size;
  }
}

// Where the first tile-part of `tile` starts, or 0.
std::size_t TilePartStart(const Bytes& codestream, int tile) {
  // Looks for the start-of-tile marker 0xFF90 with its whole 12-byte segment present. It compares
  // only the low byte of the tile index at offset 5, so it finds tiles numbered below 256. The
  // first match wins, and 0 cannot be a real start because the codestream opens with its own
  // marker.
  for (std::size_t i = 0; i + 12 <= codestream.size(); ++i) {
    if (codestream[i] == 0xFF && codestream[i + 1] == 0x90 && codestream[i + 5] == tile) return i;
  }
  return 0;
}

TEST(Jpeg2000Header, ATilePartLongerThanTheFileIsPresentedAsWhatItHolds) {
  const J2kLayout layout = Layout(96, 64, 96);
  const Bytes whole = FlatJ2k(layout);
  const std::size_t sot = testing::J2kMainHeader(layout).size();
  // An intact codestream reports no cut tile-part, which shows as an offset of 0.
  EXPECT_EQ(Walk(whole).cut_tile_part.at, 0u);
  // Each length overstates the file. The walk must still take it and cover all 64 rows. It reports
  // the length field 6 bytes past the marker (after marker, segment length and tile index), with a
  // length equal to what remains plus one.
  for (std::uint32_t length : {0x200008BAu, 0xFFFFFFFFu}) {
    const CodestreamWalk walk = Walk(testing::WithTilePartLength(whole, sot, length));
    EXPECT_EQ(walk.verdict, Verdict::kTaken) << length;
    EXPECT_EQ(walk.rows.count, 64) << length;
    EXPECT_EQ(walk.cut_tile_part.at, sot + 6) << length;
    EXPECT_EQ(walk.cut_tile_part.length, whole.size() - sot + 1) << length;
  }
  // Padded tiles cut in the last tile-part's data, and right after its
  // start-of-tile segment.
  const Bytes tiles = FlatJ2k(Layout(96, 64, 32), -1, nullptr, {}, 64);
  // Tile 5 is the last of the six tiles. Cutting 12 bytes after its start leaves just its
  // start-of-tile segment, and cutting 40 bytes after it leaves some of its data.
  const std::size_t last = TilePartStart(tiles, 5);
  for (std::size_t size : {last + 40, last + 12}) {
    const CodestreamWalk walk =
        Walk(Bytes(tiles.begin(), tiles.begin() + static_cast<std::ptrdiff_t>(size)));
    EXPECT_EQ(walk.verdict, Verdict::kTaken) << size;
    EXPECT_EQ(walk.cut_tile_part.at, last + 6) << size;
    // The reported length never falls below kJ2kTilePartBytes, even when the file ends right after
    // the segment.
    EXPECT_EQ(walk.cut_tile_part.length, std::max<std::size_t>(size - last + 1, kJ2kTilePartBytes))
        << size;
  }
}

TEST(Jpeg2000Header, AnUnknownMarkerIsSkippedAsOpenJpegSkipsIt) {
  // A marker OpenJPEG has no reader for, whose segment's length leads to a
  // tile-part at an odd offset, and whose contents hold another one at an
  // even offset, which OpenJPEG reads two bytes at a time and takes.
  const Bytes file =
      testing::ReadFileBytes(std::string(MIRELIGHT_FIXTURE_DIR) +
                             "/../fuzz/corpus/j2k_tile_part_behind_an_unknown_marker.j2k");
  // The expected offset below belongs to this exact fixture, so its size is pinned first.
  ASSERT_EQ(file.size(), 375u);
  const CodestreamWalk walk = Walk(file);
  EXPECT_EQ(walk.verdict, Verdict::kTaken);
  // The cut is reported at the length field 6 bytes past the tile-part at offset 0xC3.
  EXPECT_EQ(walk.cut_tile_part.at, 0xC3u + 6);
}

// Result of one decode. The verdict starts as kDamaged, and the other fields stay empty unless
// accept takes the file.
struct Decoded {
  Verdict verdict = Verdict::kDamaged;
  RowSpan rows;
  std::int32_t width = 0, height = 0;
  Bytes bgr;  // top row first
};

Decoded Decode(const Bytes& file) {
  Decoded d;
  DecodeJob job;
  job.data = file.data();
  job.size = file.size();
  d.verdict = kJpeg2000Decoder.accept(job);
  if (d.verdict != Verdict::kTaken) return d;
  d.width = job.width;
  d.height = job.height;
  // Rows are packed without padding, so three components at 24 bits on 96 pixels give a 288-byte
  // stride. The buffer is then a plain run of three-byte pixels that the tests index by pixel.
  const std::int32_t stride = job.width * job.bits_per_pixel / 8;
  d.bgr.resize(static_cast<std::size_t>(stride) * job.height);
  // Passing false asks for the top row first. Release is reached only for a taken job.
  d.rows = kJpeg2000Decoder.decode(job, d.bgr.data(), stride, false);
  kJpeg2000Decoder.release(job);
  return d;
}

TEST(Jpeg2000Decoder, AFlatCodestreamIsGrey) {
  const Decoded d = Decode(FlatJ2k(Layout(96, 64, 32)));
  ASSERT_EQ(d.verdict, Verdict::kTaken);
  EXPECT_EQ(d.rows.count, 64);
  // A flat codestream decodes every channel of every pixel to 128.
  EXPECT_EQ(d.bgr, Bytes(d.bgr.size(), 128));
}

TEST(Jpeg2000Decoder, MissingTilesGiveNoRows) {
  // Only the first row of tiles is written, so the image keeps its announced height of 64 while
  // the decode reports only rows 0 to 31.
  const Decoded d = Decode(FlatJ2k(Layout(96, 64, 32), 3, nullptr, {}, 64));
  ASSERT_EQ(d.verdict, Verdict::kTaken);
  EXPECT_EQ(d.height, 64);
  EXPECT_EQ(d.rows.first, 0);
  EXPECT_EQ(d.rows.count, 32);
}

TEST(Jpeg2000Decoder, ACodestreamCutBetweenTilesKeepsTheTilesBefore) {
  const Bytes whole = testing::ReadFileBytes(testing::LibraryFixture("j2k_tiled.j2k"));
  // The tile-part of tile 3, the first of the second row, and those after it go.
  const std::size_t at = TilePartStart(whole, 3);
  ASSERT_GT(at, 0u);
  const Decoded d = Decode(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at)));
  ASSERT_EQ(d.verdict, Verdict::kTaken);
  EXPECT_EQ(d.rows.first, 0);
  EXPECT_EQ(d.rows.count, 16);
  const Bytes reference = testing::Reference("j2k_tiled");
  const std::size_t width = 37;
  // The fixture is 37 pixels wide and the stride is unpadded, so pixel index i runs straight
  // across rows. The output is BGR and the reference RGBA, hence the swapped indices.
  for (std::size_t i = 0; i < 16 * width; ++i) {
    ASSERT_EQ(d.bgr[3 * i + 2], reference[4 * i]) << i;
    ASSERT_EQ(d.bgr[3 * i + 1], reference[4 * i + 1]) << i;
    ASSERT_EQ(d.bgr[3 * i], reference[4 * i + 2]) << i;
  }
}

TEST(Jpeg2000Decoder, ACodestreamCutInATilesDataKeepsTheTilesBefore) {
  // Cut in the tile-part's data, and with its length as large as can be.
  // Tile 3 is the first of the second row.
  const Bytes whole = testing::ReadFileBytes(testing::LibraryFixture("j2k_tiled.j2k"));
  const std::size_t sot = TilePartStart(whole, 3);
  ASSERT_GT(sot, 0u);
  const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(sot + 40));
  // The same cut is decoded as it is and with its tile-part length raised to 0xFFFFFFFF. Both must
  // keep the first 16 rows, checked here on the red channel only.
  for (const Bytes& file : {cut, testing::WithTilePartLength(cut, sot, 0xFFFFFFFFu)}) {
    const Decoded d = Decode(file);
    ASSERT_EQ(d.verdict, Verdict::kTaken);
    EXPECT_EQ(d.rows.first, 0);
    EXPECT_EQ(d.rows.count, 16);
    const Bytes reference = testing::Reference("j2k_tiled");
    for (std::size_t i = 0; i < 16 * std::size_t{37}; ++i)
      ASSERT_EQ(d.bgr[3 * i + 2], reference[4 * i]) << i;
  }
}

TEST(Jpeg2000Decoder, ATilePartLongerThanTheFileDecodesWhatTheFileHolds) {
  const J2kLayout layout = Layout(96, 64, 96);
  const std::size_t sot = testing::J2kMainHeader(layout).size();
  // An overstated tile-part length on a single-tile image still decodes all 64 rows to flat grey.
  const Decoded d = Decode(testing::WithTilePartLength(FlatJ2k(layout), sot, 0xFFFFFFFFu));
  ASSERT_EQ(d.verdict, Verdict::kTaken);
  EXPECT_EQ(d.rows.count, 64);
  EXPECT_EQ(d.bgr, Bytes(d.bgr.size(), 128));
}

TEST(Jpeg2000Decoder, ASpentBudgetEndsTheReadAsRefused) {
  const Bytes file = FlatJ2k(Layout(96, 64, 32));
  // Both objects stay alive across Decode. With the override at 0, the accept inside it is
  // expected to stop with kOverLimit rather than kTaken or kDamaged.
  const LoadBudgetOverride spent_at_once(0);
  const LoadBudget load(file.size());
  EXPECT_EQ(Decode(file).verdict, Verdict::kOverLimit);
}

}  // namespace
}  // namespace mirelight::platform

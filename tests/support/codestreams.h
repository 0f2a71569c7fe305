// JPEG 2000 codestreams written by hand for the tests: a main header of the
// size, coding and quantization markers, then one tile-part for each tile
// written, whose packets are all empty (one zero byte each). Every
// coefficient is then 0, and the picture a flat grey of level 128.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirelight::testing {

// How a codestream or one tile is coded (COD): every resolution's precincts
// are 2^precinct samples on a side, the lowest resolution's 2^(precinct - 1)
// when precinct is 1.
struct J2kCoding {
  int levels = 5;
  int layers = 1;
  int block = 6;      // code-blocks of 2^block x 2^block
  int precinct = 15;  // 15: the default, no precinct sizes written
};

struct J2kLayout {
  std::uint32_t width = 96;
  std::uint32_t height = 64;
  std::uint32_t tile_width = 96;
  std::uint32_t tile_height = 64;
  int components = 3;
  J2kCoding coding;
};

inline void PutBe16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

inline void PutBe32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  PutBe16(b, v >> 16);
  PutBe16(b, v & 0xFFFF);
}

// A COD marker segment.
inline std::vector<std::uint8_t> J2kCod(const J2kCoding& c) {
  const bool sized = c.precinct != 15;
  std::vector<std::uint8_t> b = {0xFF, 0x52};
  PutBe16(b, 12 + (sized ? c.levels + 1 : 0));
  b.push_back(sized ? 1 : 0);
  b.push_back(0);  // layer-resolution-component-position
  PutBe16(b, static_cast<std::uint32_t>(c.layers));
  b.insert(b.end(), {1, static_cast<std::uint8_t>(c.levels), static_cast<std::uint8_t>(c.block - 2),
                     static_cast<std::uint8_t>(c.block - 2), 0, 1});
  for (int r = 0; sized && r <= c.levels; ++r) {
    const int e = r == 0 && c.precinct == 1 ? 0 : c.precinct;
    b.push_back(static_cast<std::uint8_t>(e << 4 | e));
  }
  return b;
}

// SOC, SIZ, COD and QCD.
inline std::vector<std::uint8_t> J2kMainHeader(const J2kLayout& l) {
  std::vector<std::uint8_t> b = {0xFF, 0x4F, 0xFF, 0x51};
  PutBe16(b, 38 + 3 * static_cast<std::uint32_t>(l.components));
  PutBe16(b, 0);
  for (std::uint32_t v : {l.width, l.height, 0u, 0u, l.tile_width, l.tile_height, 0u, 0u})
    PutBe32(b, v);
  PutBe16(b, static_cast<std::uint32_t>(l.components));
  for (int c = 0; c < l.components; ++c) b.insert(b.end(), {7, 1, 1});  // 8 bits, unsubsampled
  const std::vector<std::uint8_t> cod = J2kCod(l.coding);
  b.insert(b.end(), cod.begin(), cod.end());
  b.insert(b.end(), {0xFF, 0x5C});
  PutBe16(b, static_cast<std::uint32_t>(4 + 3 * l.coding.levels));
  b.push_back(0x40);  // no quantization, two guard bits
  for (int i = 0; i < 3 * l.coding.levels + 1; ++i) b.push_back(0x48);
  return b;
}

inline std::int64_t J2kCeil(std::int64_t a, std::int64_t b) {
  return (a + b - 1) / b;
}

// The packets of a tile [x0, x1) x [y0, y1) coded as `c`, with precincts of
// the default size (one to a resolution).
inline std::int64_t J2kTilePackets(std::int64_t x0, std::int64_t y0, std::int64_t x1,
                                   std::int64_t y1, int components, const J2kCoding& c) {
  std::int64_t packets = 0;
  for (int r = 0; r <= c.levels; ++r) {
    const std::int64_t s = std::int64_t{1} << (c.levels - r);
    if (J2kCeil(x1, s) > J2kCeil(x0, s) && J2kCeil(y1, s) > J2kCeil(y0, s)) ++packets;
  }
  return packets * components * c.layers;
}

// One tile-part: `header` (marker segments) after the SOT, then `data`.
inline std::vector<std::uint8_t> J2kTilePart(std::uint32_t tile,
                                             const std::vector<std::uint8_t>& header,
                                             std::size_t data) {
  std::vector<std::uint8_t> b = {0xFF, 0x90};
  PutBe16(b, 10);
  PutBe16(b, tile);
  PutBe32(b, static_cast<std::uint32_t>(14 + header.size() + data));
  b.insert(b.end(), {0, 1});
  b.insert(b.end(), header.begin(), header.end());
  b.insert(b.end(), {0xFF, 0x93});
  b.insert(b.end(), data, 0);
  return b;
}

// The flat grey codestream of `l` with the tiles 0 .. tiles - 1 written (all
// by default), each tile's packets as `data` codes them followed by
// `padding` bytes, and `tile_header` in each tile-part header.
inline std::vector<std::uint8_t> FlatJ2k(const J2kLayout& l, int tiles = -1,
                                         const J2kCoding* data = nullptr,
                                         const std::vector<std::uint8_t>& tile_header = {},
                                         std::size_t padding = 0) {
  std::vector<std::uint8_t> b = J2kMainHeader(l);
  const std::uint32_t across = (l.width + l.tile_width - 1) / l.tile_width;
  const std::uint32_t down = (l.height + l.tile_height - 1) / l.tile_height;
  const std::uint32_t count = tiles < 0 ? across * down : static_cast<std::uint32_t>(tiles);
  for (std::uint32_t t = 0; t < count; ++t) {
    const std::int64_t x0 = std::int64_t{t % across} * l.tile_width;
    const std::int64_t y0 = std::int64_t{t / across} * l.tile_height;
    const std::int64_t x1 = std::min<std::int64_t>(x0 + l.tile_width, l.width);
    const std::int64_t y1 = std::min<std::int64_t>(y0 + l.tile_height, l.height);
    const std::int64_t packets =
        J2kTilePackets(x0, y0, x1, y1, l.components, data != nullptr ? *data : l.coding);
    const std::vector<std::uint8_t> part =
        J2kTilePart(t, tile_header, static_cast<std::size_t>(packets) + padding);
    b.insert(b.end(), part.begin(), part.end());
  }
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// `codestream` with the length (Psot) of the tile-part that starts at `at`
// replaced; the first tile-part starts after J2kMainHeader.
inline std::vector<std::uint8_t> WithTilePartLength(std::vector<std::uint8_t> codestream,
                                                    std::size_t at, std::uint32_t length) {
  for (int i = 0; i < 4; ++i)
    codestream[at + 6 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
  return codestream;
}

// The one-tile codestream of `l` whose main header ends in a marker segment
// that OpenJPEG has no reader for. The segment holds, at an even offset, a
// tile-part of length `length` with the tile's packets; its length leads to
// a copy of that tile-part, at an odd offset, of its true length.
inline std::vector<std::uint8_t> J2kTilePartInAnUnknownSegment(const J2kLayout& l,
                                                               std::uint32_t length) {
  const auto packets =
      static_cast<std::size_t>(J2kTilePackets(0, 0, l.width, l.height, l.components, l.coding));
  const std::vector<std::uint8_t> part = J2kTilePart(0, {}, packets);
  std::vector<std::uint8_t> hidden = WithTilePartLength(part, 0, length);
  std::vector<std::uint8_t> b = J2kMainHeader(l);
  b.insert(b.end(), {0xFF, 0x44});
  PutBe16(b, static_cast<std::uint32_t>(2 + 2 + hidden.size() + 1));
  b.insert(b.end(), {0, 0});
  b.insert(b.end(), hidden.begin(), hidden.end());
  b.push_back(0);
  b.insert(b.end(), part.begin(), part.end());
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

}  // namespace mirelight::testing

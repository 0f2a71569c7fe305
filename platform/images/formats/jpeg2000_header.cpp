#include "platform/images/formats/jpeg2000_header.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include "platform/bitmap.h"
#include "platform/images/formats/byte_order.h"

namespace mirelight::platform {
namespace {

constexpr std::uint32_t kCod = 0xFF52, kCoc = 0xFF53, kPpm = 0xFF60;
constexpr std::uint32_t kSot = 0xFF90, kSod = 0xFF93;
constexpr int kMaxResolutions = 33;
constexpr int kMaxComponents = 4;
constexpr std::int64_t kMaxTiles = 65535;  // the standard's, which OpenJPEG enforces

// Whether OpenJPEG 2.5 has a reader for the marker segment. It skips a
// marker it has none for (start-of-data and end-of-codestream too) by
// reading two bytes at a time up to the next one it has, whatever the
// segment's length.
bool KnownMarker(std::uint32_t marker) {
  static constexpr std::uint8_t kKnown[] = {0x50, 0x51, 0x52, 0x53, 0x55, 0x57, 0x58, 0x59,
                                            0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0x63, 0x64,
                                            0x74, 0x75, 0x77, 0x78, 0x90, 0x91};
  return marker >> 8 == 0xFF && std::find(std::begin(kKnown), std::end(kKnown),
                                          static_cast<std::uint8_t>(marker)) != std::end(kKnown);
}

// Where OpenJPEG finds the marker after the one it does not know at `at`.
std::size_t PastUnknownMarker(const std::uint8_t* data, std::size_t size, std::size_t at) {
  for (at += 2; size - at >= 2; at += 2) {
    if (KnownMarker(Be16(data + at))) return at;
  }
  return at;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? (a + b - 1) / b : -(-a / b);
}
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The cells of a grid of spacing 2^exponent that the span [a, b) meets.
std::int64_t Cells(std::int64_t a, std::int64_t b, int exponent) {
  if (b <= a) return 0;
  const std::int64_t step = std::int64_t{1} << exponent;
  return CeilDiv(b, step) - FloorDiv(a, step);
}

struct Rect {
  std::int64_t x0, y0, x1, y1;
};

// How one component of a tile is coded (COD, COC).
struct ComponentStyle {
  int resolutions = 1;
  int block_width = 6;  // code-block size exponents
  int block_height = 6;
  std::uint8_t precincts[kMaxResolutions] = {};  // PPy << 4 | PPx, lowest resolution first
};

struct TileStyle {
  std::int64_t layers = 1;
  ComponentStyle components[kMaxComponents];
};

// The image area and its tiling on the reference grid (SIZ).
struct Grid {
  Rect image;
  std::int64_t tile_x0, tile_y0, tile_width, tile_height;
  std::int64_t across, down;
  int components;
  std::int64_t dx[kMaxComponents], dy[kMaxComponents];
};

Verdict ReadGrid(const std::uint8_t* data, std::size_t size, Grid& grid) {
  if (size < 8 + 38) return Verdict::kDamaged;
  const std::uint8_t* siz = data + 6;  // past the markers and the segment length
  grid.components = static_cast<int>(Be16(siz + 34));
  if (grid.components != 3 && grid.components != 4) return Verdict::kDamaged;
  if (Be16(data + 4) != 38u + 3u * grid.components || size < 8u + 38u + 3u * grid.components)
    return Verdict::kDamaged;
  grid.image = {Be32(siz + 10), Be32(siz + 14), Be32(siz + 2), Be32(siz + 6)};
  grid.tile_width = Be32(siz + 18);
  grid.tile_height = Be32(siz + 22);
  grid.tile_x0 = Be32(siz + 26);
  grid.tile_y0 = Be32(siz + 30);
  const Rect& im = grid.image;
  if (im.x1 <= im.x0 || im.y1 <= im.y0 || grid.tile_width == 0 || grid.tile_height == 0 ||
      grid.tile_x0 > im.x0 || grid.tile_y0 > im.y0 || grid.tile_x0 + grid.tile_width <= im.x0 ||
      grid.tile_y0 + grid.tile_height <= im.y0) {
    return Verdict::kDamaged;
  }
  if (!ImageSizeAllowed(im.x1 - im.x0, im.y1 - im.y0)) return Verdict::kOverLimit;
  grid.across = CeilDiv(im.x1 - grid.tile_x0, grid.tile_width);
  grid.down = CeilDiv(im.y1 - grid.tile_y0, grid.tile_height);
  if (grid.across * grid.down > kMaxTiles) return Verdict::kDamaged;
  for (int c = 0; c < grid.components; ++c) {
    grid.dx[c] = siz[37 + 3 * c];
    grid.dy[c] = siz[38 + 3 * c];
    if (grid.dx[c] == 0 || grid.dy[c] == 0) return Verdict::kDamaged;
  }
  return Verdict::kTaken;
}

// Reads SPcod or SPcoc; false where OpenJPEG refuses them.
bool ReadComponentStyle(const std::uint8_t* p, std::size_t n, bool own_precincts,
                        ComponentStyle& style) {
  if (n < 5) return false;
  style.resolutions = p[0] + 1;
  style.block_width = p[1] + 2;
  style.block_height = p[2] + 2;
  if (style.resolutions > kMaxResolutions || style.block_width > 10 || style.block_height > 10 ||
      style.block_width + style.block_height > 12 || p[4] > 1) {
    return false;
  }
  if (!own_precincts) {
    std::fill_n(style.precincts, style.resolutions, std::uint8_t{0xFF});
    return true;
  }
  if (n - 5 < static_cast<std::size_t>(style.resolutions)) return false;
  for (int r = 0; r < style.resolutions; ++r) {
    style.precincts[r] = p[5 + r];
    // Only the lowest resolution may have precincts of one sample.
    if (r > 0 && ((p[5 + r] & 15) == 0 || (p[5 + r] >> 4) == 0)) return false;
  }
  return true;
}

// Applies a COD or COC segment (`n` bytes after its length) to `style`;
// other segments leave it alone. False where OpenJPEG refuses the segment.
bool ApplySegment(std::uint32_t marker, const std::uint8_t* p, std::size_t n, int components,
                  TileStyle& style) {
  if (marker == kCod) {
    if (n < 5) return false;
    ComponentStyle component;
    if (!ReadComponentStyle(p + 5, n - 5, (p[0] & 1) != 0, component)) return false;
    style.layers = Be16(p + 2);
    std::fill_n(style.components, components, component);
    return style.layers > 0;
  }
  if (marker == kCoc) {
    if (n < 2 || p[0] >= components) return false;
    return ReadComponentStyle(p + 2, n - 2, (p[1] & 1) != 0, style.components[p[0]]);
  }
  return true;
}

// The records and packets of one tile.
struct TileCost {
  std::int64_t packets = 0;
  std::int64_t precincts = 0;
  std::int64_t code_blocks = 0;
  std::int64_t most_resolutions = 0;
  std::int64_t most_precincts = 0;  // of one resolution of one component
};

void AddComponent(const Rect& c, const ComponentStyle& style, std::int64_t layers, TileCost& cost) {
  cost.most_resolutions = std::max<std::int64_t>(cost.most_resolutions, style.resolutions);
  for (int r = 0; r < style.resolutions; ++r) {
    const std::int64_t scale = std::int64_t{1} << (style.resolutions - 1 - r);
    const Rect res{CeilDiv(c.x0, scale), CeilDiv(c.y0, scale), CeilDiv(c.x1, scale),
                   CeilDiv(c.y1, scale)};
    const int ppx = style.precincts[r] & 15, ppy = style.precincts[r] >> 4;
    const std::int64_t precincts = Cells(res.x0, res.x1, ppx) * Cells(res.y0, res.y1, ppy);
    cost.precincts += precincts;
    cost.packets += precincts * layers;
    cost.most_precincts = std::max(cost.most_precincts, precincts);
    // Code-blocks are no larger than a precinct's share of a band, so their
    // grid over a band divides the precincts' one.
    if (r == 0) {
      cost.code_blocks += Cells(res.x0, res.x1, std::min(style.block_width, ppx)) *
                          Cells(res.y0, res.y1, std::min(style.block_height, ppy));
      continue;
    }
    const int bw = std::min(style.block_width, ppx - 1);
    const int bh = std::min(style.block_height, ppy - 1);
    for (const auto& [ox, oy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
      const Rect band{CeilDiv(c.x0 - ox * scale, 2 * scale), CeilDiv(c.y0 - oy * scale, 2 * scale),
                      CeilDiv(c.x1 - ox * scale, 2 * scale), CeilDiv(c.y1 - oy * scale, 2 * scale)};
      cost.code_blocks += Cells(band.x0, band.x1, bw) * Cells(band.y0, band.y1, bh);
    }
  }
}

Rect TileRect(const Grid& grid, std::int64_t tile) {
  const std::int64_t p = tile % grid.across, q = tile / grid.across;
  return {std::max(grid.tile_x0 + p * grid.tile_width, grid.image.x0),
          std::max(grid.tile_y0 + q * grid.tile_height, grid.image.y0),
          std::min(grid.tile_x0 + (p + 1) * grid.tile_width, grid.image.x1),
          std::min(grid.tile_y0 + (q + 1) * grid.tile_height, grid.image.y1)};
}

TileCost CostOf(const Grid& grid, std::int64_t tile, const TileStyle& style) {
  const Rect t = TileRect(grid, tile);
  TileCost cost;
  for (int c = 0; c < grid.components; ++c) {
    const Rect component{CeilDiv(t.x0, grid.dx[c]), CeilDiv(t.y0, grid.dy[c]),
                         CeilDiv(t.x1, grid.dx[c]), CeilDiv(t.y1, grid.dy[c])};
    AddComponent(component, style.components[c], style.layers, cost);
  }
  return cost;
}

// What the file has of one tile.
struct TileData {
  bool started = false;  // a tile-part
  bool holds = false;    // packet data
};

// The first run of whole rows of tiles that all hold data.
RowSpan HeldRows(const Grid& grid, const std::vector<TileData>& seen) {
  RowSpan rows;
  for (std::int64_t q = 0; q < grid.down; ++q) {
    bool whole = true;
    for (std::int64_t p = 0; p < grid.across && whole; ++p)
      whole = seen[static_cast<std::size_t>(q * grid.across + p)].holds;
    if (!whole) {
      if (rows.count > 0) break;
      continue;
    }
    const Rect t = TileRect(grid, q * grid.across);
    if (rows.count == 0) rows.first = static_cast<std::int32_t>(t.y0 - grid.image.y0);
    rows.count += static_cast<std::int32_t>(t.y1 - t.y0);
  }
  return rows;
}

// What the walk learns of a codestream.
struct Codestream {
  Grid grid;
  TileStyle main;                         // the main header's coding
  std::map<std::int64_t, TileStyle> own;  // of the tiles that code themselves
  std::vector<TileData> tiles;
  std::int64_t body_bytes = 0;  // after the main header, with its packed headers
  TilePartLength cut_tile_part;
};

// Reads the main header's segments up to the first tile-part; `at` ends at
// its start.
Verdict ReadMainHeader(const std::uint8_t* data, std::size_t size, Codestream& cs,
                       std::size_t& at) {
  at = 4 + Be16(data + 4);  // past the size marker
  std::int64_t packed_header_bytes = 0;
  bool coded = false;  // OpenJPEG wants a COD in the main header
  for (;;) {
    if (size - at < 4) return Verdict::kDamaged;
    const std::uint32_t marker = Be16(data + at);
    if (marker == kSot) break;
    if (!KnownMarker(marker)) {
      at = PastUnknownMarker(data, size, at);
      continue;
    }
    coded = coded || marker == kCod;
    const std::size_t length = Be16(data + at + 2);
    if (length < 2 || size - at - 2 < length) return Verdict::kDamaged;
    if (!ApplySegment(marker, data + at + 4, length - 2, cs.grid.components, cs.main))
      return Verdict::kDamaged;
    if (marker == kPpm) packed_header_bytes += 2 + static_cast<std::int64_t>(length);
    at += 2 + length;
  }
  cs.body_bytes = static_cast<std::int64_t>(size - at) + packed_header_bytes;
  return coded ? Verdict::kTaken : Verdict::kDamaged;
}

// Reads the segments of a tile-part header from `h` up to its data, whose
// start `h` ends at; a tile's own COD and COC replace the main header's.
Verdict ReadTilePartHeader(const std::uint8_t* data, std::size_t size, std::int64_t tile,
                           Codestream& cs, std::size_t& h) {
  while (size - h >= 4 && Be16(data + h) != kSod) {
    const std::uint32_t marker = Be16(data + h);
    if (!KnownMarker(marker)) {
      h = PastUnknownMarker(data, size, h);
      continue;
    }
    const std::size_t length = Be16(data + h + 2);
    if (length < 2 || size - h - 2 < length) break;
    if (marker == kCod || marker == kCoc) {
      TileStyle& style = cs.own.try_emplace(tile, cs.main).first->second;
      if (!ApplySegment(marker, data + h + 4, length - 2, cs.grid.components, style))
        return Verdict::kDamaged;
    }
    h += 2 + length;
  }
  return Verdict::kTaken;
}

// Reads the tile-parts from `at`, each found from the length of the one
// before, as OpenJPEG finds them, up to the first that is not one.
Verdict ReadTileParts(const std::uint8_t* data, std::size_t size, std::size_t at, Codestream& cs) {
  const auto tiles = static_cast<std::int64_t>(cs.tiles.size());
  while (size - at >= 12 && Be16(data + at) == kSot && Be16(data + at + 2) == 10) {
    const std::int64_t tile = Be16(data + at + 4);
    const std::size_t length = Be32(data + at + 6);
    if (tile >= tiles || (length != 0 && length < 12)) break;
    const std::size_t end = length == 0 || length > size - at ? size : at + length;
    if (length > size - at) {
      const auto cut = std::max<std::size_t>(size - at + 1, kJ2kTilePartBytes);
      cs.cut_tile_part = {at + 6, static_cast<std::uint32_t>(cut)};
    }
    std::size_t h = at + 12;
    if (ReadTilePartHeader(data, size, tile, cs, h) != Verdict::kTaken) return Verdict::kDamaged;
    TileData& seen = cs.tiles[static_cast<std::size_t>(tile)];
    seen.started = true;
    if (size - h >= 2 && Be16(data + h) == kSod && end > h + 2) seen.holds = true;
    if (end == size) break;
    at = end;
  }
  return Verdict::kTaken;
}

// Every tile needs a tile-part and every packet of the tiles that OpenJPEG
// sets up and decodes (those that have a tile-part) a byte; the records of
// all tiles and of the largest tile's precincts and code-blocks must fit
// kMaxJ2kRecordBytes.
Verdict CostVerdict(const Codestream& cs) {
  const auto tiles = static_cast<std::int64_t>(cs.tiles.size());
  std::int64_t needed = tiles * kJ2kTilePartBytes;
  std::int64_t most_records = 0;
  for (std::int64_t t = 0; t < tiles; ++t) {
    if (!cs.tiles[static_cast<std::size_t>(t)].started) continue;
    const auto own = cs.own.find(t);
    const TileStyle& style = own != cs.own.end() ? own->second : cs.main;
    const TileCost cost = CostOf(cs.grid, t, style);
    needed += cost.packets;
    if (needed > cs.body_bytes) return Verdict::kOverLimit;
    const std::int64_t inclusion =
        (style.layers + 1) * cost.most_resolutions * cs.grid.components * cost.most_precincts;
    most_records = std::max(most_records, cost.precincts * kJ2kPrecinctBytes +
                                              cost.code_blocks * kJ2kCodeBlockBytes +
                                              inclusion * kJ2kInclusionEntryBytes);
  }
  const std::int64_t records = tiles * cs.grid.components * kJ2kTileComponentBytes + most_records;
  return records > kMaxJ2kRecordBytes ? Verdict::kOverLimit : Verdict::kTaken;
}

}  // namespace

CodestreamWalk WalkCodestream(const std::uint8_t* data, std::size_t size) {
  Codestream cs;
  Verdict verdict = ReadGrid(data, size, cs.grid);
  std::size_t at = 0;
  if (verdict == Verdict::kTaken) verdict = ReadMainHeader(data, size, cs, at);
  if (verdict != Verdict::kTaken) return {verdict, {}, {}};
  // Before a record is made for each tile.
  const std::int64_t tiles = cs.grid.across * cs.grid.down;
  if (tiles * kJ2kTilePartBytes > cs.body_bytes) return {Verdict::kOverLimit, {}, {}};
  cs.tiles.resize(static_cast<std::size_t>(tiles));
  verdict = ReadTileParts(data, size, at, cs);
  if (verdict == Verdict::kTaken) verdict = CostVerdict(cs);
  if (verdict != Verdict::kTaken) return {verdict, {}, {}};
  return {Verdict::kTaken, HeldRows(cs.grid, cs.tiles), cs.cut_tile_part};
}

}  // namespace mirelight::platform

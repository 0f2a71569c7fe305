#include "platform/images/formats/emf.h"

#include <algorithm>
#include <cmath>

#include "platform/images/formats/byte_order.h"
#include "platform/images/formats/emf_mapping.h"
#include "platform/images/formats/metafile_bitmaps.h"

namespace mirelight::platform {
namespace {

constexpr std::size_t kHeader = 88;
constexpr std::uint32_t kEndOfFile = 14;

struct Walk {
  EmfMapping emf;
  MetafileMapping mapping;
  MetafileWork work;

  void Rescale() {
    mapping.Scale(emf.canvas_x * emf.Page(true) * emf.world,
                  emf.canvas_y * emf.Page(false) * emf.world);
  }
};

// A record of `length` bytes.
struct Record {
  std::uint32_t type;
  const std::uint8_t* r;
  std::size_t length;
  double Value(std::size_t at) const { return double(SignedLe32(r + at)); }
};

// A record's cost, and whether its fields fit it.
using Rule = bool (*)(Walk& walk, const Record& r);

// A record that sets the mapping.
bool Mapping(Walk& walk, const Record& r) {
  walk.emf.Follow(r.type, r.r, r.length);
  walk.Rescale();
  return true;
}

bool BoxFirst(Walk& walk, const Record& r) {
  if (r.length >= 24) {
    AddBoxWork(walk.work, walk.mapping, r.Value(8), r.Value(12), r.Value(16), r.Value(20));
  }
  return true;
}

bool WholeCanvas(Walk& walk, const Record&) {
  walk.work.canvases += 1;
  return true;
}

bool LineTo(Walk& walk, const Record&) {  // from a position not followed here
  walk.work.longer_side += 1;
  return true;
}

bool Font(Walk& walk, const Record& r) {  // its height first in the logical font
  if (r.length >= 16)
    walk.mapping.font_height = std::max(walk.mapping.font_height, std::abs(r.Value(12)));
  return true;
}

bool Text(Walk& walk, const Record& r) {  // the letter count in the text record
  if (r.length >= 48) AddTextWork(walk.work, walk.mapping, Le32(r.r + 44));
  return true;
}

// Poly-records: bounds (16 bytes), then the point count and the points.
template <std::size_t kPointSize, bool kFilled>
bool Poly(Walk& walk, const Record& r) {
  if (r.length < 28 || std::uint64_t{Le32(r.r + 24)} * kPointSize > r.length - 28) return false;
  AddPolyWork(walk.work, walk.mapping, {r.r + 28, kPointSize}, Le32(r.r + 24), kFilled);
  return true;
}

// Multi-poly: bounds, number of polys, points in all, each one's count, the points.
template <std::size_t kPointSize, bool kFilled>
bool MultiPoly(Walk& walk, const Record& r) {
  if (r.length < 32) return false;
  const std::uint64_t polys = Le32(r.r + 24), points = Le32(r.r + 28);
  if (polys * 4 > r.length - 32) return false;
  std::uint64_t counted = 0;
  for (std::uint64_t p = 0; p < polys; ++p) counted += Le32(r.r + 32 + 4 * p);
  if (counted != points || points * kPointSize > r.length - 32 - polys * 4) return false;
  const std::uint8_t* at = r.r + 32 + 4 * polys;
  for (std::uint64_t p = 0; p < polys; ++p) {
    const std::size_t count = Le32(r.r + 32 + 4 * p);
    AddPolyWork(walk.work, walk.mapping, {at, kPointSize}, count, kFilled);
    at += kPointSize * count;
  }
  return true;
}

// Where a bitmap record keeps the usage, offset and size of a bitmap's info
// header and of its bits, and a scan count (0: none).
struct BitmapFields {
  std::size_t usage, bmi, bits, scans;
};

bool BitmapWithin(const Record& r, const BitmapFields& f) {
  const std::uint64_t off_bmi = Le32(r.r + f.bmi), cb_bmi = Le32(r.r + f.bmi + 4);
  const std::uint64_t off_bits = Le32(r.r + f.bits), cb_bits = Le32(r.r + f.bits + 4);
  if (cb_bmi == 0 && cb_bits == 0) return true;  // an operation without a source
  if (off_bmi > r.length || cb_bmi > r.length - off_bmi || off_bits > r.length ||
      cb_bits > r.length - off_bits) {
    return false;
  }
  const std::int64_t scans = f.scans != 0 ? std::int64_t{Le32(r.r + f.scans)} : -1;
  return DibWithin(r.r + off_bmi, cb_bmi, cb_bits, PaletteEntryBytes(Le32(r.r + f.usage)), scans);
}

// A bitmap record of at least kLength bytes, its destination at kBox (0:
// the whole canvas; -1: none, a brush), its bitmaps' fields.
template <std::size_t kLength, int kBox, BitmapFields kSource, BitmapFields kMask = BitmapFields{}>
bool Bitmap(Walk& walk, const Record& r) {
  if (r.length < kLength) return false;
  if (kBox > 0) AddBoxWork(walk.work, walk.mapping, 0, 0, r.Value(kBox), r.Value(kBox + 4));
  if (kBox == 0) walk.work.canvases += 1;
  return BitmapWithin(r, kSource) && (kMask.bmi == 0 || BitmapWithin(r, kMask));
}

constexpr BitmapFields kBlitSource{80, 84, 92, 0};

struct Kind {
  std::uint32_t type;
  Rule rule;
};

// The records that draw, set the mapping or carry counts or bitmaps; every
// other record costs nothing and holds nothing to check.
constexpr Kind kKinds[] = {
    // Mapping mode, window and viewport extents and their scaling, world
    // transform.
    {17, Mapping},
    {9, Mapping},
    {11, Mapping},
    {32, Mapping},
    {31, Mapping},
    {35, Mapping},
    {36, Mapping},
    // Ellipse, rectangle, round rectangle, arc, chord, pie, arc to.
    {42, BoxFirst},
    {43, BoxFirst},
    {44, BoxFirst},
    {45, BoxFirst},
    {46, BoxFirst},
    {47, BoxFirst},
    {55, BoxFirst},
    // Flood fill, paths, regions, gradients, poly-texts.
    {53, WholeCanvas},
    {62, WholeCanvas},
    {63, WholeCanvas},
    {64, WholeCanvas},
    {71, WholeCanvas},
    {72, WholeCanvas},
    {73, WholeCanvas},
    {74, WholeCanvas},
    {96, WholeCanvas},
    {97, WholeCanvas},
    {118, WholeCanvas},
    {54, LineTo},
    {82, Font},
    {83, Text},
    {84, Text},
    // Polybezier, polygon, polyline, polybezier to, polyline to; the same in
    // 16 bits; the multi-poly forms.
    {2, Poly<8, false>},
    {3, Poly<8, true>},
    {4, Poly<8, false>},
    {5, Poly<8, false>},
    {6, Poly<8, false>},
    {85, Poly<4, false>},
    {86, Poly<4, true>},
    {87, Poly<4, false>},
    {88, Poly<4, false>},
    {89, Poly<4, false>},
    {7, MultiPoly<8, false>},
    {8, MultiPoly<8, true>},
    {90, MultiPoly<4, false>},
    {91, MultiPoly<4, true>},
    // Blits from x, y, width, height on; a parallelogram blit over the
    // whole canvas; device bits of the source's size; stretched device
    // bits, the destination's width and height further on; brushes.
    {76, Bitmap<100, 32, kBlitSource>},                                  // bit blit
    {77, Bitmap<108, 32, kBlitSource>},                                  // stretch blit
    {78, Bitmap<128, 32, kBlitSource, BitmapFields{108, 112, 120, 0}>},  // mask blit
    {114, Bitmap<108, 32, kBlitSource>},                                 // alpha blend
    {116, Bitmap<108, 32, kBlitSource>},                                 // transparent blit
    {79, Bitmap<140, 0, BitmapFields{92, 96, 104, 0}, BitmapFields{120, 124, 132, 0}>},
    {80, Bitmap<76, 40, BitmapFields{64, 48, 56, 72}>},  // device bits
    {81, Bitmap<80, 72, BitmapFields{64, 48, 56, 0}>},   // stretched device bits
    {93, Bitmap<32, -1, BitmapFields{12, 16, 24, 0}>},   // monochrome brush
    {94, Bitmap<32, -1, BitmapFields{12, 16, 24, 0}>},   // DIB pattern brush
};

Rule RuleOf(std::uint32_t type) {
  for (const Kind& kind : kKinds) {
    if (kind.type == type) return kind.rule;
  }
  return nullptr;
}

// The header: its signature, a file within the bytes and a frame not empty.
bool HeaderWithinFile(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader || !IsEmf(data, size) || Le32(data + 40) != 0x464D4520u) return false;
  return Le32(data + 48) <= size && Le32(data + 52) <= kMaxEmfRecords;
}

// Walks the records from the header on; false unless they end as they must.
bool WalkRecords(Walk& walk, const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  for (std::int64_t records = 1; records <= kMaxEmfRecords; ++records) {
    if (size - i < 8) return false;
    const std::uint32_t type = Le32(data + i);
    const std::uint64_t length = Le32(data + i + 4);
    if (length < 8 || length % 4 != 0 || length > size - i) return false;
    if (type == kEndOfFile) return true;
    const Record r{type, data + i, length};
    if (const Rule rule = RuleOf(type); rule != nullptr && !rule(walk, r)) return false;
    i += length;
  }
  return false;
}

}  // namespace

bool IsEmf(const std::uint8_t* data, std::size_t size) {
  return size >= 4 && Le32(data) == 1;
}

MetafileCheck CheckEmf(const std::uint8_t* data, std::size_t size) {
  if (!HeaderWithinFile(data, size)) return {};
  const std::int64_t width = std::int64_t{SignedLe32(data + 32)} - SignedLe32(data + 24);
  const std::int64_t height = std::int64_t{SignedLe32(data + 36)} - SignedLe32(data + 28);
  if (width == 0 || height == 0) return {};
  Walk walk;
  walk.emf = EmfMappingOfHeader(data);
  walk.Rescale();
  if (!WalkRecords(walk, data, size)) return {};
  MetafileCheck check;
  check.taken = true;
  check.himetric_width =
      static_cast<std::int32_t>(std::min<std::int64_t>(std::abs(width), INT32_MAX));
  check.himetric_height =
      static_cast<std::int32_t>(std::min<std::int64_t>(std::abs(height), INT32_MAX));
  check.work = walk.work;
  return check;
}

}  // namespace mirelight::platform

#include "platform/images/formats/wmf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/images/formats/byte_order.h"
#include "platform/images/formats/metafile_bitmaps.h"

namespace mirelight::platform {
namespace {

constexpr std::size_t kPlaceableHeader = 22, kMetafileHeader = 18, kRecordHeader = 6;

// One record's parameters, `room` bytes of them, and the walk's state.
struct Record {
  std::uint32_t function;
  const std::uint8_t* p;
  std::size_t room;
  std::size_t words;
};

struct Walk {
  MetafileMapping mapping;
  MetafileWork work;
};

// A record's cost, and whether its fields fit it.
using Rule = bool (*)(Walk& walk, const Record& r);

bool WindowExtent(Walk& walk, const Record& r) {  // y, x
  if (r.room >= 4 && SignedLe16(r.p) != 0 && SignedLe16(r.p + 2) != 0) {
    walk.mapping.Scale(1.0 / SignedLe16(r.p + 2), 1.0 / SignedLe16(r.p));
  }
  return true;
}

bool ScaleNotFollowed(Walk& walk, const Record&) {
  walk.mapping.unknown_scale = true;
  return true;
}

bool Font(Walk& walk, const Record& r) {  // its height first
  if (r.room >= 2) {
    walk.mapping.font_height =
        std::max(walk.mapping.font_height, std::abs(double(SignedLe16(r.p))));
  }
  return true;
}

bool BoxLast(Walk& walk, const Record& r) {  // bottom, right, top, left
  if (r.room < 8) return true;
  const std::uint8_t* box = r.p + r.room - 8;
  AddBoxWork(walk.work, walk.mapping, SignedLe16(box + 6), SignedLe16(box + 4), SignedLe16(box + 2),
             SignedLe16(box));
  return true;
}

bool PatternFill(Walk& walk, const Record& r) {  // operation (2 words), height, width, y, x
  if (r.room >= 12)
    AddBoxWork(walk.work, walk.mapping, 0, 0, SignedLe16(r.p + 6), SignedLe16(r.p + 4));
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

bool Poly(Walk& walk, const Record& r) {  // a count, then the points
  if (r.room < 2 || std::size_t{Le16(r.p)} * 4 > r.room - 2) return false;
  AddPolyWork(walk.work, walk.mapping, {r.p + 2, 4}, Le16(r.p), r.function == 0x0324);
  return true;
}

bool PolyPolygon(Walk& walk, const Record& r) {  // the polygons' counts, then all their points
  if (r.room < 2) return false;
  const std::size_t polygons = Le16(r.p);
  if (polygons * 2 > r.room - 2) return false;
  const std::uint8_t* points = r.p + 2 + 2 * polygons;
  std::size_t left = r.room - 2 - 2 * polygons;
  for (std::size_t k = 0; k < polygons; ++k) {
    const std::size_t count = Le16(r.p + 2 + 2 * k);
    if (count * 4 > left) return false;
    AddPolyWork(walk.work, walk.mapping, {points, 4}, count, true);
    points += 4 * count;
    left -= 4 * count;
  }
  return true;
}

bool Text(Walk& walk, const Record& r) {  // the letter count first
  if (r.room >= 2) AddTextWork(walk.work, walk.mapping, Le16(r.p));
  return true;
}

bool ExtendedText(Walk& walk, const Record& r) {  // y, x, then the letter count
  if (r.room >= 6) AddTextWork(walk.work, walk.mapping, Le16(r.p + 4));
  return true;
}

// The bitmap a record carries from `at` (bytes into its parameters) on. The
// forms without a bitmap are as long as the high byte of their function
// says, in words of parameters; a usage or scan count lies at its offset,
// or none (-1).
enum class Carried { kDib, kOldBitmap };
struct BitmapField {
  std::size_t at;
  Carried kind;
  bool may_lack;
  int usage_at;
  int scans_at;
};

bool BitmapWithin(const Record& r, const BitmapField& f) {
  if (f.may_lack && r.words == (r.function >> 8) + 3) return true;
  if (r.room < f.at) return false;
  const std::uint8_t* bitmap = r.p + f.at;
  const std::size_t bytes = r.room - f.at;
  if (f.kind == Carried::kOldBitmap) return OldBitmapWithin(bitmap, bytes);
  const std::uint32_t usage = f.usage_at >= 0 ? Le16(r.p + f.usage_at) : 0;
  const std::int64_t scans = f.scans_at >= 0 ? std::int64_t{Le16(r.p + f.scans_at)} : -1;
  return PackedDibWithin(bitmap, bytes, PaletteEntryBytes(usage), scans);
}

// A blit or stretched bitmap: the whole canvas at most, and its bitmap
// within it.
template <BitmapField kField>
bool Blit(Walk& walk, const Record& r) {
  walk.work.canvases += 1;
  return BitmapWithin(r, kField);
}

// A pattern brush, which draws nothing itself.
template <BitmapField kField>
bool Brush(Walk&, const Record& r) {
  return BitmapWithin(r, kField);
}

struct Kind {
  std::uint32_t function;
  Rule rule;
};

// The records that draw, set the mapping or carry counts or bitmaps; every
// other record costs nothing and holds nothing to check.
constexpr Kind kKinds[] = {
    {0x020C, WindowExtent},      // set window extent
    {0x0410, ScaleNotFollowed},  // scale window extent, the viewport records
    {0x020D, ScaleNotFollowed},
    {0x020E, ScaleNotFollowed},
    {0x0412, ScaleNotFollowed},
    {0x02FB, Font},     // create font
    {0x041B, BoxLast},  // rectangle, ellipse, round rectangle, arc, pie, chord
    {0x0418, BoxLast},
    {0x061C, BoxLast},
    {0x0817, BoxLast},
    {0x081A, BoxLast},
    {0x0830, BoxLast},
    {0x061D, PatternFill},
    {0x0419, WholeCanvas},  // flood fills, regions
    {0x0548, WholeCanvas},
    {0x0228, WholeCanvas},
    {0x0429, WholeCanvas},
    {0x012A, WholeCanvas},
    {0x012B, WholeCanvas},
    {0x0213, LineTo},
    {0x0324, Poly},  // polygon, polyline
    {0x0325, Poly},
    {0x0538, PolyPolygon},
    {0x0521, Text},  // text out
    {0x0A32, ExtendedText},
    {0x0922, Blit<BitmapField{16, Carried::kOldBitmap, true, -1, -1}>},  // bit blit
    {0x0B23, Blit<BitmapField{20, Carried::kOldBitmap, true, -1, -1}>},  // stretch blit
    {0x0940, Blit<BitmapField{16, Carried::kDib, true, -1, -1}>},        // DIB bit blit
    {0x0B41, Blit<BitmapField{20, Carried::kDib, true, -1, -1}>},        // DIB stretch blit
    {0x0F43, Blit<BitmapField{22, Carried::kDib, false, 4, -1}>},        // stretch DIB
    {0x0D33, Blit<BitmapField{18, Carried::kDib, false, 0, 2}>},         // DIB to device
    {0x0142, Brush<BitmapField{4, Carried::kDib, false, 2, -1}>},        // DIB pattern brush
};

Rule RuleOf(std::uint32_t function) {
  for (const Kind& kind : kKinds) {
    if (kind.function == function) return kind.rule;
  }
  return nullptr;
}

// HIMETRIC from a metafile's own units: length * 2540 / units_per_inch,
// rounded to nearest. 0 when it does not fit.
std::int32_t HimetricFromUnits(std::int64_t length, std::int64_t units_per_inch) {
  if (length < 0) length = -length;
  if (units_per_inch <= 0) return 0;
  const std::int64_t himetric = (length * 2540 + units_per_inch / 2) / units_per_inch;
  return himetric > INT32_MAX ? 0 : static_cast<std::int32_t>(himetric);
}

// The headers: the placeable one's checksum, the metafile header's type,
// length, total size and largest record within the file.
bool HeadersWithinFile(const std::uint8_t* data, std::size_t size) {
  if (size < kPlaceableHeader + kMetafileHeader || !IsPlaceableWmf(data, size)) return false;
  std::uint32_t checksum = 0;
  for (int i = 0; i < 10; ++i) checksum ^= Le16(data + 2 * i);
  if (checksum != Le16(data + 20)) return false;
  const std::uint8_t* meta = data + kPlaceableHeader;
  const std::uint64_t available_words = (size - kPlaceableHeader) / 2;
  return (Le16(meta) == 1 || Le16(meta) == 2) && Le16(meta + 2) == 9 &&
         Le32(meta + 6) <= available_words && Le32(meta + 12) <= available_words;
}

// Walks the records after the headers; false unless they end as they must.
bool WalkRecords(Walk& walk, const std::uint8_t* data, std::size_t size) {
  std::size_t i = kPlaceableHeader + kMetafileHeader;
  for (std::int64_t records = 1; records <= kMaxWmfRecords; ++records) {
    if (size - i < kRecordHeader) return false;
    const std::uint64_t words = Le32(data + i);
    const std::uint32_t function = Le16(data + i + 4);
    if (words < 3 || words > (size - i) / 2) return false;
    if (function == 0) return true;  // end of file
    const Record r{function, data + i + kRecordHeader, words * 2 - kRecordHeader, words};
    if (const Rule rule = RuleOf(function); rule != nullptr && !rule(walk, r)) return false;
    i += words * 2;
  }
  return false;
}

}  // namespace

bool IsPlaceableWmf(const std::uint8_t* data, std::size_t size) {
  return size >= 4 && Le32(data) == 0x9AC6CDD7u;
}

MetafileCheck CheckWmf(const std::uint8_t* data, std::size_t size) {
  if (!HeadersWithinFile(data, size)) return {};
  const std::int64_t left = SignedLe16(data + 6), top = SignedLe16(data + 8);
  const std::int64_t right = SignedLe16(data + 10), bottom = SignedLe16(data + 12);
  const std::int64_t inch = Le16(data + 14);
  MetafileCheck check;
  check.himetric_width = HimetricFromUnits(right - left, inch);
  check.himetric_height = HimetricFromUnits(bottom - top, inch);
  if (check.himetric_width <= 0 || check.himetric_height <= 0) return {};
  // The bounding box, in logical units, spans the canvas.
  Walk walk;
  walk.mapping.Scale(1.0 / double(right - left), 1.0 / double(bottom - top));
  if (!WalkRecords(walk, data, size)) return {};
  check.taken = true;
  check.work = walk.work;
  return check;
}

}  // namespace mirelight::platform

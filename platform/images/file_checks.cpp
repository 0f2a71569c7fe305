#include "platform/images/file_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/bitmap.h"
#include "platform/images/formats/bmp_header.h"
#include "platform/images/formats/byte_order.h"
#include "platform/images/formats/ico_header.h"
#include "platform/images/formats/jpeg_header.h"

namespace mirelight::platform {
namespace {

bool StartsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t n) {
  return size >= n && std::memcmp(data, magic, n) == 0;
}

// A position past the end of any file.
constexpr std::size_t kPastEnd = SIZE_MAX;

// Past the sub-blocks that start at `i` (each a length byte and that many
// bytes, ended by an empty one); kPastEnd when they run past the end.
std::size_t SkipSubBlocks(const std::uint8_t* data, std::size_t size, std::size_t i) {
  while (i < size) {
    const std::size_t length = data[i];
    if (length >= size - i) return kPastEnd;
    i += 1 + length;
    if (length == 0) return i;
  }
  return kPastEnd;
}

// Past a colour table announced in `flags` (bit 7 set, 2^(n+1) entries of 3
// bytes for n in the low three bits).
std::size_t SkipColourTable(std::uint8_t flags, std::size_t i) {
  return (flags & 0x80) != 0 ? i + (std::size_t{3} << ((flags & 7) + 1)) : i;
}

// Where a GIF's first image descriptor starts (after its separator) and
// where the image's data end. `end` is kPastEnd when the blocks run past the
// end first; `descriptor` is 0 when a byte that no reader goes past (the
// trailer, or an unknown block) comes first, `end` then being that byte.
struct GifWalk {
  std::size_t descriptor = 0;
  std::size_t end = kPastEnd;
};

GifWalk WalkToFirstImage(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeaderAndScreen = 13, kDescriptor = 9;
  if (size < kHeaderAndScreen) return {};
  std::size_t i = SkipColourTable(data[10], kHeaderAndScreen);
  while (i < size) {
    if (data[i] == 0x21) {  // extension: a label, then sub-blocks
      if (size - i < 2) return {};
      i = SkipSubBlocks(data, size, i + 2);
    } else if (data[i] == 0x2C) {  // image: descriptor, colour table, code size, data
      const std::size_t descriptor = i + 1;
      if (size - descriptor < kDescriptor) return {};
      const std::size_t code_size = SkipColourTable(data[descriptor + 8], descriptor + kDescriptor);
      if (code_size >= size) return {};
      return {descriptor, SkipSubBlocks(data, size, code_size + 1)};
    } else {
      return {0, i};
    }
  }
  return {};
}

// A bitmap file whose data fill every row it announces (BmpFileCheck).
bool BmpWithinLimits(const std::uint8_t* data, std::size_t size) {
  const BmpFileFacts facts = BmpFileCheck(data, size);
  return facts.readable && facts.fillable_rows == facts.height;
}

// Placeable metafile header: key, handle, bounding box, units per inch,
// reserved, checksum (XOR of the ten words before it), then the metafile
// header: type 1 or 2, 9 words long, a total size and largest record within
// the file. Renderers allocate the largest record as announced and trust the
// records' lengths and point counts, which are walked here.
bool PlaceableWmfWithinLimits(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kPlaceableHeader = 22, kMetafileHeader = 18;
  if (size < kPlaceableHeader + kMetafileHeader || Le32(data) != 0x9AC6CDD7u) return false;
  std::uint32_t checksum = 0;
  for (int i = 0; i < 10; ++i) checksum ^= Le16(data + 2 * i);
  if (checksum != Le16(data + 20)) return false;
  const std::uint8_t* meta = data + kPlaceableHeader;
  const std::uint64_t available_words = (size - kPlaceableHeader) / 2;
  if ((Le16(meta) != 1 && Le16(meta) != 2) || Le16(meta + 2) != 9 ||
      Le32(meta + 6) > available_words || Le32(meta + 12) > available_words ||
      !WmfRecordsWithinLimits(meta, size - kPlaceableHeader)) {
    return false;
  }
  std::int32_t width = 0, height = 0;
  PlaceableWmfHimetricSize(data, &width, &height);
  return width > 0 && height > 0;
}

// Enhanced metafile header record: type 1, its size, bounds, frame (HIMETRIC),
// the signature " EMF", version, total bytes, record count.
bool EmfWithinLimits(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 88;
  if (size < kHeader || Le32(data) != 1 || Le32(data + 40) != 0x464D4520u) return false;
  if (Le32(data + 48) > size || Le32(data + 52) > kMaxEmfRecords) return false;
  const std::int64_t frame_width = std::int64_t{SignedLe32(data + 32)} - SignedLe32(data + 24);
  const std::int64_t frame_height = std::int64_t{SignedLe32(data + 36)} - SignedLe32(data + 28);
  if (frame_width == 0 || frame_height == 0) return false;
  return EmfRecordsWithinLimits(data, size);
}

// HIMETRIC from a metafile's own units: length * 2540 / units_per_inch,
// rounded to nearest. 0 when it does not fit.
std::int32_t HimetricFromUnits(std::int64_t length, std::int64_t units_per_inch) {
  if (length < 0) length = -length;
  if (units_per_inch <= 0) return 0;
  const std::int64_t himetric = (length * 2540 + units_per_inch / 2) / units_per_inch;
  return himetric > INT32_MAX ? 0 : static_cast<std::int32_t>(himetric);
}

// What a metafile's drawing costs on its canvas, as its records are played.
// The scales only grow: a record that restores an earlier mapping, or one
// not followed here, cannot make later drawings look smaller than they are.
struct MetafileCanvas {
  double width = 0;  // pixels
  double height = 0;
  double x_scale = 0;  // pixels per logical unit, the largest so far
  double y_scale = 0;
  bool unknown_scale = false;  // each drawing is the whole canvas
  double font_height = 0;      // the largest font created, logical units
  double work = 0;             // pixels touched

  void Scale(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) unknown_scale = true;
    x_scale = std::max(x_scale, std::abs(x));
    y_scale = std::max(y_scale, std::abs(y));
  }
  double Area() const { return width * height; }
};

// Pixels a length of logical units covers across (or down), at most the canvas.
double Across(const MetafileCanvas& c, double units) {
  return c.unknown_scale ? c.width : std::min(std::abs(units) * c.x_scale, c.width);
}
double Down(const MetafileCanvas& c, double units) {
  return c.unknown_scale ? c.height : std::min(std::abs(units) * c.y_scale, c.height);
}

// The pixels of a box filled, at most the canvas.
double BoxWork(const MetafileCanvas& c, double left, double top, double right, double bottom) {
  return std::min((Across(c, right - left) + 1) * (Down(c, bottom - top) + 1), c.Area());
}

// Points stored as pairs of signed 16-bit (point_size 4) or 32-bit (8) values.
struct Points {
  const std::uint8_t* at;
  std::size_t point_size;
  double X(std::size_t p) const {
    return point_size == 4 ? SignedLe16(at + 4 * p) : SignedLe32(at + 8 * p);
  }
  double Y(std::size_t p) const {
    return point_size == 4 ? SignedLe16(at + 4 * p + 2) : SignedLe32(at + 8 * p + 4);
  }
};

// `count` points. A filled polygon is scanned row by row over its bounding
// box, every edge looked at on every row, and covers at most that box; a line
// steps along the longer side of each segment.
double PolyWork(const MetafileCanvas& c, Points points, std::size_t count, bool filled) {
  if (count == 0) return 0;
  double work = double(count);
  double left = points.X(0), right = left, top = points.Y(0), bottom = top;
  for (std::size_t p = 1; p < count; ++p) {
    const double x = points.X(p), y = points.Y(p);
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
    if (!filled) work += std::max(Across(c, x - points.X(p - 1)), Down(c, y - points.Y(p - 1)));
  }
  if (filled)
    work += (Down(c, bottom - top) + 1) * double(count) + BoxWork(c, left, top, right, bottom);
  return work;
}

// Letters written with the largest font created, each the square of its height.
double TextWork(const MetafileCanvas& c, std::uint64_t letters) {
  const double height = c.unknown_scale ? c.height : std::max(c.font_height * c.y_scale, 1.0);
  return double(letters) * height * height;
}

// Adds the work of one record (`room` bytes of parameters, checked by
// WmfRecordsWithinLimits) and follows the records that move the canvas.
void AddWmfRecordWork(MetafileCanvas& c, std::uint32_t function, const std::uint8_t* p,
                      std::size_t room) {
  const double canvas = c.Area();
  switch (function) {
    case 0x020C:  // set window extent: y, x
      if (room >= 4 && SignedLe16(p) != 0 && SignedLe16(p + 2) != 0) {
        c.Scale(c.width / SignedLe16(p + 2), c.height / SignedLe16(p));
      }
      break;
    case 0x0410:  // scale window extent, viewport records: scales no longer followed
    case 0x020D:
    case 0x020E:
    case 0x0412:
      c.unknown_scale = true;
      break;
    case 0x02FB:  // create font: its height first
      if (room >= 2) c.font_height = std::max(c.font_height, std::abs(double(SignedLe16(p))));
      break;
    case 0x041B:  // rectangle, ellipse, round rectangle, arc, pie, chord: the box last
    case 0x0418:
    case 0x061C:
    case 0x0817:
    case 0x081A:
    case 0x0830:
      if (room >= 8) {
        const std::uint8_t* box = p + room - 8;  // bottom, right, top, left
        c.work += BoxWork(c, SignedLe16(box + 6), SignedLe16(box + 4), SignedLe16(box + 2),
                          SignedLe16(box));
      }
      break;
    case 0x061D:  // pattern fill: operation (2 words), height, width, y, x
      if (room >= 12) c.work += BoxWork(c, 0, 0, SignedLe16(p + 6), SignedLe16(p + 4));
      break;
    case 0x0419:  // flood fills, regions and blits: the whole canvas at most
    case 0x0548:
    case 0x0228:
    case 0x0429:
    case 0x012A:
    case 0x012B:
    case 0x0922:
    case 0x0940:
    case 0x0B23:
    case 0x0B41:
    case 0x0D33:
    case 0x0F43:
      c.work += canvas;
      break;
    case 0x0213:  // line to: from a position not followed here
      c.work += std::max(c.width, c.height);
      break;
    case 0x0324:  // polygon, polyline: a count, then the points
    case 0x0325:
      if (room >= 2 && std::size_t{Le16(p)} * 4 <= room - 2) {
        c.work += PolyWork(c, {p + 2, 4}, Le16(p), function == 0x0324);
      }
      break;
    case 0x0538: {  // polypolygon: the polygons' counts, then all their points
      const std::size_t polygons = room >= 2 ? Le16(p) : 0;
      if (polygons * 2 > room - 2) break;
      const std::uint8_t* points = p + 2 + 2 * polygons;
      std::size_t left = room - 2 - 2 * polygons;
      for (std::size_t k = 0; k < polygons; ++k) {
        const std::size_t count = Le16(p + 2 + 2 * k);
        if (count * 4 > left) break;
        c.work += PolyWork(c, {points, 4}, count, true);
        points += 4 * count;
        left -= 4 * count;
      }
      break;
    }
    case 0x0521:  // text out: the letter count first
      if (room >= 2) c.work += TextWork(c, Le16(p));
      break;
    case 0x0A32:  // extended text out: y, x, then the letter count
      if (room >= 6) c.work += TextWork(c, Le16(p + 4));
      break;
    default:
      break;
  }
}

float LeFloat(const std::uint8_t* p) {
  const std::uint32_t bits = Le32(p);
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// An enhanced metafile's mapping from logical units to the canvas: the
// picture frame, in device units, spans the canvas; the mapping mode, the
// window and viewport extents and the world transform scale the rest.
struct EmfMapping {
  double canvas_x = 0;  // canvas pixels per device unit
  double canvas_y = 0;
  double millimetre_x = 96 / 25.4;  // device units per millimetre
  double millimetre_y = 96 / 25.4;
  std::uint32_t mode = 1;  // MM_TEXT: a logical unit is a device unit
  double window_x = 1, window_y = 1, viewport_x = 1, viewport_y = 1;
  double world = 1;  // the largest length a logical unit of the world transform becomes

  double Page(bool across) const {
    const double millimetre = across ? millimetre_x : millimetre_y;
    switch (mode) {
      case 2:  // MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS
        return millimetre * 0.1;
      case 3:
        return millimetre * 0.01;
      case 4:
        return millimetre * 0.254;
      case 5:
        return millimetre * 0.0254;
      case 6:
        return millimetre * 25.4 / 1440;
      case 7:  // MM_ISOTROPIC, MM_ANISOTROPIC: viewport over window
      case 8:
        return across ? viewport_x / window_x : viewport_y / window_y;
      default:
        return 1;
    }
  }
  void ScaleCanvas(MetafileCanvas& c) const {
    c.Scale(canvas_x * Page(true) * world, canvas_y * Page(false) * world);
  }
};

// A world transform's eM11, eM12, eM21, eM22: the largest length it makes
// of a unit length, at most.
double WorldScale(const std::uint8_t* p) {
  return std::max(std::abs(double(LeFloat(p))) + std::abs(double(LeFloat(p + 8))),
                  std::abs(double(LeFloat(p + 4))) + std::abs(double(LeFloat(p + 12))));
}

// Follows the records that change the mapping; false for any other.
bool FollowEmfMapping(EmfMapping& m, std::uint32_t type, const std::uint8_t* r,
                      std::size_t length) {
  const auto value = [&](std::size_t at) { return double(SignedLe32(r + at)); };
  switch (type) {
    case 17:  // set mapping mode
      if (length >= 12) m.mode = Le32(r + 8);
      return true;
    case 9:  // set window extent, set viewport extent: cx, cy
    case 11:
      if (length >= 16 && value(8) != 0 && value(12) != 0) {
        (type == 9 ? m.window_x : m.viewport_x) = value(8);
        (type == 9 ? m.window_y : m.viewport_y) = value(12);
      }
      return true;
    case 31:  // scale viewport extent, scale window extent: x and y numerator, denominator
    case 32:
      if (length >= 24 && value(8) != 0 && value(12) != 0 && value(16) != 0 && value(20) != 0) {
        (type == 31 ? m.viewport_x : m.window_x) *= value(8) / value(12);
        (type == 31 ? m.viewport_y : m.window_y) *= value(16) / value(20);
      }
      return true;
    case 35:  // set world transform
      if (length >= 32) m.world = WorldScale(r + 8);
      return true;
    case 36:  // modify world transform: the transform, then how
      if (length >= 36) {
        const std::uint32_t how = Le32(r + 32);
        m.world = how == 1 ? 1 : how == 4 ? WorldScale(r + 8) : m.world * WorldScale(r + 8);
      }
      return true;
    default:
      return false;
  }
}

// Adds the work of one drawing record of `length` bytes (its points checked
// by EmfRecordsWithinLimits).
void AddEmfRecordWork(MetafileCanvas& c, std::uint32_t type, const std::uint8_t* r,
                      std::size_t length) {
  const auto value = [&](std::size_t at) { return double(SignedLe32(r + at)); };
  const auto has = [&](std::size_t end) { return length >= end; };
  switch (type) {
    case 42:  // ellipse, rectangle, round rectangle, arc, chord, pie, arc to: the box first
    case 43:
    case 44:
    case 45:
    case 46:
    case 47:
    case 55:
      if (has(24)) c.work += BoxWork(c, value(8), value(12), value(16), value(20));
      break;
    case 76:  // blits from x, y, width, height on
    case 77:
    case 78:
    case 114:
    case 116:
      if (has(40)) c.work += BoxWork(c, 0, 0, value(32), value(36));
      break;
    case 80:  // device bits: the source's width and height
      if (has(48)) c.work += BoxWork(c, 0, 0, value(40), value(44));
      break;
    case 81:  // stretched device bits: the destination's width and height further on
      if (has(80)) c.work += BoxWork(c, 0, 0, value(72), value(76));
      break;
    case 53:  // flood fill, paths, regions, parallelogram blit, gradients, poly-texts
    case 62:
    case 63:
    case 64:
    case 71:
    case 72:
    case 73:
    case 74:
    case 79:
    case 96:
    case 97:
    case 118:
      c.work += c.Area();
      break;
    case 54:  // line to: from a position not followed here
      c.work += std::max(c.width, c.height);
      break;
    case 82:  // create font: its height first in the logical font
      if (has(16)) c.font_height = std::max(c.font_height, std::abs(value(12)));
      break;
    case 83:  // text out: the letter count in the text record
    case 84:
      if (has(48)) c.work += TextWork(c, Le32(r + 44));
      break;
    default:
      const std::size_t point_size = (type >= 2 && type <= 8) ? 8 : 4;
      if ((type >= 2 && type <= 6) || (type >= 85 && type <= 89)) {
        // Poly-records: bounds, count, points.
        const std::size_t count = has(28) ? Le32(r + 24) : 0;
        if (count <= (length - 28) / point_size) {
          c.work += PolyWork(c, {r + 28, point_size}, count, type == 3 || type == 86);
        }
      } else if (type == 7 || type == 8 || type == 90 || type == 91) {
        // Multi-poly: bounds, number of polys, points in all, each one's count, the points.
        const std::size_t polys = has(32) ? Le32(r + 24) : 0;
        if (polys > (length - 32) / 4) break;
        const std::uint8_t* points = r + 32 + 4 * polys;
        std::size_t left = length - 32 - 4 * polys;
        for (std::size_t k = 0; k < polys; ++k) {
          const std::size_t count = Le32(r + 32 + 4 * k);
          if (count > left / point_size) break;
          c.work += PolyWork(c, {points, point_size}, count, type == 8 || type == 91);
          points += point_size * count;
          left -= point_size * count;
        }
      }
      break;
  }
}

}  // namespace

bool MetafileCanvasAllowed(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxMetafileCanvasPixels / height;
}

std::int64_t WmfDrawingWork(const std::uint8_t* data, std::size_t size, std::int64_t width,
                            std::int64_t height) {
  constexpr std::size_t kHeaders = 22 + 18, kRecordHeader = 6;  // placeable, then metafile header
  if (size < kHeaders) return 0;
  MetafileCanvas c;
  c.width = double(width);
  c.height = double(height);
  // The bounding box, in logical units, spans the canvas.
  const double box_width = double(SignedLe16(data + 10)) - SignedLe16(data + 6);
  const double box_height = double(SignedLe16(data + 12)) - SignedLe16(data + 8);
  if (box_width != 0 && box_height != 0) c.Scale(c.width / box_width, c.height / box_height);
  for (std::size_t i = kHeaders; size - i >= kRecordHeader;) {
    const std::uint64_t words = Le32(data + i);
    const std::uint32_t function = Le16(data + i + 4);
    if (words < 3 || words > (size - i) / 2 || function == 0) break;
    AddWmfRecordWork(c, function, data + i + kRecordHeader, words * 2 - kRecordHeader);
    i += words * 2;
  }
  return c.work >= double(INT64_MAX / 2) ? INT64_MAX / 2 : static_cast<std::int64_t>(c.work);
}

std::int64_t EmfDrawingWork(const std::uint8_t* data, std::size_t size, std::int64_t width,
                            std::int64_t height) {
  constexpr std::size_t kHeader = 88;
  if (size < kHeader) return 0;
  MetafileCanvas c;
  c.width = double(width);
  c.height = double(height);
  EmfMapping m;
  // The frame is in HIMETRIC; the reference device's size in pixels and in
  // millimetres gives its units per millimetre.
  if (SignedLe32(data + 72) > 0 && SignedLe32(data + 80) > 0) {
    m.millimetre_x = double(SignedLe32(data + 72)) / SignedLe32(data + 80);
  }
  if (SignedLe32(data + 76) > 0 && SignedLe32(data + 84) > 0) {
    m.millimetre_y = double(SignedLe32(data + 76)) / SignedLe32(data + 84);
  }
  const double frame_x = (double(SignedLe32(data + 32)) - SignedLe32(data + 24)) / 100;
  const double frame_y = (double(SignedLe32(data + 36)) - SignedLe32(data + 28)) / 100;
  m.canvas_x = c.width / (frame_x * m.millimetre_x);
  m.canvas_y = c.height / (frame_y * m.millimetre_y);
  m.ScaleCanvas(c);
  for (std::size_t i = 0; size - i >= 8;) {
    const std::uint32_t type = Le32(data + i);
    const std::size_t length = Le32(data + i + 4);
    if (length < 8 || length > size - i || type == 14) break;  // 14: end of file
    if (FollowEmfMapping(m, type, data + i, length)) {
      m.ScaleCanvas(c);
    } else {
      AddEmfRecordWork(c, type, data + i, length);
    }
    i += length;
  }
  return c.work >= double(INT64_MAX / 2) ? INT64_MAX / 2 : static_cast<std::int64_t>(c.work);
}

bool MetafileDrawingAllowed(const std::uint8_t* data, std::size_t size, PictureFormat format,
                            std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) return true;  // nothing is drawn, no image can be made for it
  if (!MetafileCanvasAllowed(width, height)) return false;
  const std::int64_t work =
      format == PictureFormat::kWmf   ? WmfDrawingWork(data, size, width, height)
      : format == PictureFormat::kEmf ? EmfDrawingWork(data, size, width, height)
                                      : 0;
  const std::int64_t allowed = kMetafileCanvasesOfWork * width * height +
                               kMetafileWorkPerByte * static_cast<std::int64_t>(size);
  return work <= allowed;
}

GifFrame ScaleGifFrame(const GifFrame& frame, std::int32_t screen_width, std::int32_t screen_height,
                       std::int32_t width, std::int32_t height) {
  const auto scale = [](std::int64_t length, std::int64_t to, std::int64_t from) {
    return static_cast<std::int32_t>(from > 0 ? length * to / from : 0);
  };
  GifFrame scaled = frame;
  scaled.left = scale(frame.left, width, screen_width);
  scaled.top = scale(frame.top, height, screen_height);
  scaled.width = std::max(1, scale(frame.width, width, screen_width));
  scaled.height = std::max(1, scale(frame.height, height, screen_height));
  return scaled;
}

std::size_t GifFirstImageLength(const std::uint8_t* data, std::size_t size) {
  const GifWalk walk = WalkToFirstImage(data, size);
  return walk.end == kPastEnd ? size : walk.end;
}

bool FindGifFirstFrame(const std::uint8_t* data, std::size_t size, GifFrame* frame) {
  const GifWalk walk = WalkToFirstImage(data, size);
  if (walk.descriptor == 0 || walk.end == kPastEnd) return false;
  const std::uint8_t* d = data + walk.descriptor;
  frame->left = static_cast<std::int32_t>(Le16(d));
  frame->top = static_cast<std::int32_t>(Le16(d + 2));
  frame->width = static_cast<std::int32_t>(Le16(d + 4));
  frame->height = static_cast<std::int32_t>(Le16(d + 6));
  frame->descriptor = walk.descriptor;
  frame->length = walk.end;
  return true;
}

void GifScreenSize(const std::uint8_t* data, std::int32_t* width, std::int32_t* height) {
  *width = static_cast<std::int32_t>(Le16(data + 6));
  *height = static_cast<std::int32_t>(Le16(data + 8));
}

std::size_t GifOfFirstFrameLength(const GifFrame& frame) {
  return frame.length + 1;
}

void WriteGifOfFirstFrame(const std::uint8_t* data, const GifFrame& frame, std::uint8_t* out) {
  std::memcpy(out, data, frame.length);
  const auto put16 = [](std::uint8_t* at, std::int32_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
  };
  put16(out + 6, frame.width);
  put16(out + 8, frame.height);
  put16(out + frame.descriptor, 0);
  put16(out + frame.descriptor + 2, 0);
  out[frame.length] = 0x3B;  // trailer
}

bool WmfRecordsWithinLimits(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 18, kRecordHeader = 6;
  std::size_t i = kHeader;
  for (std::int64_t records = 1; records <= kMaxWmfRecords; ++records) {
    if (size < i || size - i < kRecordHeader) return false;
    const std::uint64_t words = Le32(data + i);
    const std::uint32_t function = Le16(data + i + 4);
    if (words < 3 || words > (size - i) / 2) return false;
    if (function == 0) return true;  // end of file
    const std::uint8_t* parameters = data + i + kRecordHeader;
    const std::uint64_t room = words * 2 - kRecordHeader;
    if (function == 0x0324 || function == 0x0325) {  // polygon, polyline
      if (room < 2 || std::uint64_t{Le16(parameters)} * 4 > room - 2) return false;
    } else if (function == 0x0538) {  // polypolygon: counts, then all the points
      if (room < 2) return false;
      const std::uint64_t polygons = Le16(parameters);
      if (polygons * 2 > room - 2) return false;
      std::uint64_t points = 0;
      for (std::uint64_t p = 0; p < polygons; ++p) points += Le16(parameters + 2 + 2 * p);
      if (points * 4 > room - 2 - polygons * 2) return false;
    }
    i += words * 2;
  }
  return false;
}

bool EmfRecordsWithinLimits(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint32_t kEndOfFile = 14;
  std::size_t i = 0;
  for (std::int64_t records = 1; records <= kMaxEmfRecords; ++records) {
    if (size < i || size - i < 8) return false;
    const std::uint32_t type = Le32(data + i);
    const std::uint64_t length = Le32(data + i + 4);
    if (length < 8 || length % 4 != 0 || length > size - i) return false;
    if (type == kEndOfFile) return true;
    // Poly-records: bounds (16 bytes), then the point count and the points
    // (8 bytes each, 4 in the 16-bit forms); the multi-poly forms put the
    // number of polys and the counts of each before the points.
    const std::uint8_t* record = data + i;
    std::uint64_t point_size = 0;
    bool multi = false;
    if (type >= 2 && type <= 6) {
      point_size = 8;
    } else if (type >= 85 && type <= 89) {
      point_size = 4;
    } else if (type == 7 || type == 8) {
      point_size = 8;
      multi = true;
    } else if (type == 90 || type == 91) {
      point_size = 4;
      multi = true;
    }
    if (point_size != 0) {
      if (!multi) {
        if (length < 28 || Le32(record + 24) * point_size > length - 28) return false;
      } else {
        if (length < 32) return false;
        const std::uint64_t polys = Le32(record + 24), points = Le32(record + 28);
        if (polys * 4 > length - 32) return false;
        std::uint64_t counted = 0;
        for (std::uint64_t p = 0; p < polys; ++p) counted += Le32(record + 32 + 4 * p);
        if (counted != points || points * point_size > length - 32 - polys * 4) return false;
      }
    }
    i += length;
  }
  return false;
}

PictureFormat CheckPictureFile(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr) return PictureFormat::kNone;
  if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) {
    GifFrame frame;
    return size >= 10 && ImageSizeAllowed(Le16(data + 6), Le16(data + 8)) &&
                   FindGifFirstFrame(data, size, &frame) &&
                   ImageSizeAllowed(frame.width, frame.height)
               ? PictureFormat::kGif
               : PictureFormat::kNone;
  }
  if (StartsWith(data, size, "BM", 2)) {
    return BmpWithinLimits(data, size) ? PictureFormat::kBmp : PictureFormat::kNone;
  }
  if (StartsWith(data, size, "\0\0\1\0", 4)) {
    return IconWithinLimits(data, size) && IconEntriesWithinFile(data, size) ? PictureFormat::kIco
                                                                             : PictureFormat::kNone;
  }
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) {
    const JpegFacts facts = JpegFileCheck(data, size);
    return facts.within_limits && facts.data_hold_the_frame ? PictureFormat::kJpeg
                                                            : PictureFormat::kNone;
  }
  if (size >= 4 && Le32(data) == 0x9AC6CDD7u) {
    return PlaceableWmfWithinLimits(data, size) ? PictureFormat::kWmf : PictureFormat::kNone;
  }
  if (size >= 4 && Le32(data) == 1) {
    return EmfWithinLimits(data, size) ? PictureFormat::kEmf : PictureFormat::kNone;
  }
  return PictureFormat::kNone;
}

void PlaceableWmfHimetricSize(const std::uint8_t* data, std::int32_t* width, std::int32_t* height) {
  const std::int64_t left = SignedLe16(data + 6), top = SignedLe16(data + 8);
  const std::int64_t right = SignedLe16(data + 10), bottom = SignedLe16(data + 12);
  const std::int64_t inch = Le16(data + 14);
  *width = HimetricFromUnits(right - left, inch);
  *height = HimetricFromUnits(bottom - top, inch);
}

}  // namespace mirelight::platform

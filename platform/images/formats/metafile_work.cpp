/*
 * Counts the pixels a metafile's drawing records touch, kept as coefficients of the canvas's area,
 * width, height, longer side and squared height, so that one walk of the records holds for any
 * canvas size. A walk grows a MetafileMapping through Scale, feeds each drawing to AddBoxWork,
 * AddPolyWork or AddTextWork, and these add to one MetafileWork. Once the canvas size is known, On
 * turns the sum into pixels for MetafileDrawingAllowed.
 */
#include "platform/images/formats/metafile_work.h"

#include <algorithm>
#include <cmath>

#include "platform/images/formats/byte_order.h"

namespace mirelight::platform {
namespace {

// The fraction of the canvas that a length of logical units covers across
// (or down), at most all of it.
double Across(const MetafileMapping& m, double units) {
  // Turns a logical length into a fraction of the canvas: 200 units at x_scale 0.001 is 0.2 of the
  // width, and 5000 units caps at 1.
  return m.unknown_scale ? 1 : std::min(std::abs(units) * m.x_scale, 1.0);
}
double Down(const MetafileMapping& m, double units) {
  return m.unknown_scale ? 1 : std::min(std::abs(units) * m.y_scale, 1.0);
}

// A box covering `across` x `down` of the canvas, each side a pixel more
// for the edges it touches.
void AddBox(MetafileWork& work, double across, double down) {
  // A box spanning the canvas both ways costs exactly one canvas, with no edge pixels added.
  if (across >= 1 && down >= 1) {
    work.canvases += 1;
    return;
  }
  // A smaller box of 0.5 x 0.25 adds 0.125 canvases, half the width and a quarter of the height
  // for its edges, and one fixed pixel.
  work.canvases += across * down;
  work.across += across;
  work.down += down;
  work.fixed += 1;
}

}  // namespace

std::int64_t MetafileWork::On(std::int64_t width, std::int64_t height) const {
  const double w = double(width), h = double(height);
  const double pixels = canvases * w * h + across * w + down * h +
                        longer_side * double(std::max(width, height)) + height_squared * h * h +
                        fixed;
  // Clamped before the conversion, since casting a double beyond the int64 range to an integer is
  // undefined.
  return pixels >= double(INT64_MAX / 2) ? INT64_MAX / 2 : static_cast<std::int64_t>(pixels);
}

bool MetafileCanvasAllowed(std::int64_t width, std::int64_t height) {
  // Dividing instead of multiplying keeps width * height from overflowing: 4096 x 4096 passes,
  // 4097 x 4096 does not.
  return width >= 1 && height >= 1 && width <= kMaxMetafileCanvasPixels / height;
}

bool MetafileDrawingAllowed(const MetafileWork& work, std::size_t file_size, std::int64_t width,
                            std::int64_t height) {
  if (width < 1 || height < 1) return true;  // nothing is drawn, no image can be made for it
  if (!MetafileCanvasAllowed(width, height)) return false;
  // For a 100 x 100 canvas and a 1000-byte file this allows 16 * 10000 + 8 * 1000 = 168000 pixels.
  const std::int64_t allowed = kMetafileCanvasesOfWork * width * height +
                               kMetafileWorkPerByte * static_cast<std::int64_t>(file_size);
  return work.On(width, height) <= allowed;
}

void MetafileMapping::Scale(double x, double y) {
  // The flag set here is what Across, Down and AddTextWork test first, so no drawing is sized from
  // an infinity or NaN.
  if (!std::isfinite(x) || !std::isfinite(y)) unknown_scale = true;
  x_scale = std::max(x_scale, std::abs(x));
  y_scale = std::max(y_scale, std::abs(y));
}

double MetafilePoints::X(std::size_t p) const {
  // Point p starts 4 * p or 8 * p bytes in; Y reads the second half of the same pair.
  return point_size == 4 ? SignedLe16(at + 4 * p) : SignedLe32(at + 8 * p);
}

double MetafilePoints::Y(std::size_t p) const {
  return point_size == 4 ? SignedLe16(at + 4 * p + 2) : SignedLe32(at + 8 * p + 4);
}

void AddBoxWork(MetafileWork& work, const MetafileMapping& m, double left, double top, double right,
                double bottom) {
  AddBox(work, Across(m, right - left), Down(m, bottom - top));
}

void AddPolyWork(MetafileWork& work, const MetafileMapping& m, MetafilePoints points,
                 std::size_t count, bool filled) {
  if (count == 0) return;
  // One fixed pixel per point, so even points that move nowhere still cost their count.
  work.fixed += double(count);
  double left = points.X(0), right = left, top = points.Y(0), bottom = top;
  for (std::size_t p = 1; p < count; ++p) {
    const double x = points.X(p), y = points.Y(p);
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
    if (!filled) {
      // A segment 100 units across and 50 down at both scales 0.01 adds 1 to the width part and
      // 0.5 to the height part.
      work.across += Across(m, x - points.X(p - 1));
      work.down += Down(m, y - points.Y(p - 1));
    }
  }
  if (!filled) return;
  // Every edge is looked at on each row of the bounding box, so the box's height fraction counts
  // once per point before the box's own area is added.
  work.down += Down(m, bottom - top) * double(count);
  work.fixed += double(count);
  AddBoxWork(work, m, left, top, right, bottom);
}

void AddTextWork(MetafileWork& work, const MetafileMapping& m, std::uint64_t letters) {
  // A 20-unit font at y_scale 0.01 is 0.2 of the height, so each letter adds 0.04 to
  // height_squared.
  const double height = m.unknown_scale ? 1 : m.font_height * m.y_scale;
  work.height_squared += double(letters) * height * height;
  work.fixed += double(letters);  // a pixel at least, however small the font
}

}  // namespace mirelight::platform

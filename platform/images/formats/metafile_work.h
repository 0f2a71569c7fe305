// What drawing a metafile (WMF, EMF) costs, counted in the one walk of its
// records that also checks them, and the limits on it.
//
// A renderer clears and converts its whole canvas, whatever the file holds,
// and then touches pixels for every record as the record's shape covers the
// canvas. Positions are in logical units; a walk follows the records that
// set the mapping to the canvas as fractions of the canvas per unit, so that
// the work it counts holds for a canvas of any size: it is kept as a sum of
// parts that grow with the canvas's area, its width, its height, its longer
// side and the square of its height.
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelight::platform {

// The largest canvas a metafile is drawn on, in pixels: 4096 x 4096 at
// 3 bytes a pixel is 48 MiB of drawing surface, cleared and copied out whole.
inline constexpr std::int64_t kMaxMetafileCanvasPixels = std::int64_t{1} << 24;

// The drawing a metafile may demand, in pixels touched: kMetafileCanvasesOfWork
// canvases, and kMetafileWorkPerByte for every byte of the file. The metafile
// fixtures (a frame round a filled middle, from 1 x 96 to 96 x 96 pixels)
// cost 1.3 to 1.8 canvases at their natural size; 16 leaves room for
// drawings of many layers, while 99990 rectangles over the canvas, or
// polygons whose edges all cross it, cost thousands.
inline constexpr std::int64_t kMetafileCanvasesOfWork = 16;
inline constexpr std::int64_t kMetafileWorkPerByte = 8;

// The pixels touched on a canvas of width x height: the sum of the parts,
// each times what it follows.
struct MetafileWork {
  double canvases = 0;        // width * height
  double across = 0;          // width
  double down = 0;            // height
  double longer_side = 0;     // max(width, height)
  double height_squared = 0;  // height * height
  double fixed = 0;

  // The pixels touched on a canvas of width x height (at least 1 each), at
  // most INT64_MAX / 2.
  std::int64_t On(std::int64_t width, std::int64_t height) const;
};

// True when a metafile's canvas of width x height pixels (at least 1 each)
// may be drawn.
bool MetafileCanvasAllowed(std::int64_t width, std::int64_t height);

// True when a metafile of `file_size` bytes whose drawing costs `work` may be
// drawn on a canvas of width x height pixels: nothing is drawn on a side of
// less than a pixel; otherwise the canvas is allowed and the work on it stays
// within kMetafileCanvasesOfWork canvases and kMetafileWorkPerByte for every
// byte of the file.
bool MetafileDrawingAllowed(const MetafileWork& work, std::size_t file_size, std::int64_t width,
                            std::int64_t height);

// The mapping of a walk from logical units to the canvas, as it stands at a
// record. The scales only grow: a record that restores an earlier mapping,
// or one not followed, cannot make later drawings look smaller than they are.
struct MetafileMapping {
  double x_scale = 0;  // fractions of the canvas per logical unit, the largest so far
  double y_scale = 0;
  bool unknown_scale = false;  // each drawing is the whole canvas
  double font_height = 0;      // the largest font created, logical units

  // Takes scales of x and y canvas fractions per unit where they are larger;
  // a scale that is no number makes every later drawing the whole canvas.
  void Scale(double x, double y);
};

// Points stored as pairs of signed 16-bit (point_size 4) or 32-bit (8) values.
struct MetafilePoints {
  const std::uint8_t* at;
  std::size_t point_size;
  double X(std::size_t p) const;
  double Y(std::size_t p) const;
};

// The work of a box filled: its pixels, at most the canvas. A box that spans
// the canvas both ways is the canvas.
void AddBoxWork(MetafileWork& work, const MetafileMapping& m, double left, double top, double right,
                double bottom);

// The work of `count` points. A filled polygon is scanned row by row over its
// bounding box, every edge looked at on every row, and covers at most that
// box; a line steps along both sides of each segment.
void AddPolyWork(MetafileWork& work, const MetafileMapping& m, MetafilePoints points,
                 std::size_t count, bool filled);

// The work of letters written with the largest font created, each the square
// of its height on the canvas, at least a pixel.
void AddTextWork(MetafileWork& work, const MetafileMapping& m, std::uint64_t letters);

}  // namespace mirelight::platform

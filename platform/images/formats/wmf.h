// Placeable Windows metafiles (WMF): the placeable header, then the
// metafile's own header and its records. Renderers allocate the largest
// record as the header announces it, trust the records' lengths, point
// counts and bitmap headers, and draw every record on a canvas of the
// bounding box's size.
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/images/formats/metafile_work.h"

namespace mirelight::platform {

// Records a metafile may have, the end-of-file record included.
inline constexpr std::int64_t kMaxWmfRecords = 100000;

// What a check of a metafile found: whether it may reach a renderer, its
// natural size in HIMETRIC, and the work of drawing it.
struct MetafileCheck {
  bool taken = false;
  std::int32_t himetric_width = 0;
  std::int32_t himetric_height = 0;
  MetafileWork work;
};

// True when the bytes start with the placeable header's key.
bool IsPlaceableWmf(const std::uint8_t* data, std::size_t size);

// Checks a placeable metafile in one walk of its records, which counts their
// work as it goes. Taken when the placeable header's checksum (the XOR of the
// ten words before it) is right, the metafile header (type 1 or 2, 9 words)
// announces a total size and a largest record within the file, the bounding
// box converts to a natural size of at least 1 HIMETRIC each way (its units
// per inch, rounded to nearest) and the records are at least 3 words long,
// lie within the bytes and end with the end-of-file record after at most
// kMaxWmfRecords records; the point counts of polylines, polygons and
// polypolygons fit their records, and the bitmap of every blit, stretched or
// device-independent bitmap and pattern brush lies within its record.
//
// The work counts the areas that fills cover and blits write, clipped to
// the canvas (a flood fill or a region covers all of it); for a filled
// polygon every point on every row of its bounding box; a pixel for every
// step of a line; and for text the square of its font's height on the canvas
// for every letter. Positions follow the window's extent as the records set
// it, at the largest scale so far; once a record changes the viewport,
// every drawing counts as the whole canvas.
MetafileCheck CheckWmf(const std::uint8_t* data, std::size_t size);

}  // namespace mirelight::platform

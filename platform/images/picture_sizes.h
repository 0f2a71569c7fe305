// What both picture readers (picture.h) work out alike from a picture's size:
// a raster's natural size, whether a metafile may be drawn at its natural
// size, and the targets they draw into.
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/images/formats/metafile_work.h"

namespace mirelight::platform {

// A picture's natural size in HIMETRIC (himetric.h).
struct NaturalSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The natural size of a raster of width x height pixels at x_dpi / y_dpi
// (HimetricFromPixels per axis).
NaturalSize RasterNaturalSize(std::int32_t width, std::int32_t height, std::int32_t x_dpi,
                              std::int32_t y_dpi);

// MetafileDrawingAllowed, for a metafile of `file_size` bytes whose drawing
// costs `work`, on the canvas of its natural size at x_dpi / y_dpi:
// himetric * dpi / 2540 pixels per axis, truncated, formed in 64 bits.
bool MetafileDrawingAllowedAtNaturalSize(const MetafileWork& work, std::size_t file_size,
                                         NaturalSize natural, std::int32_t x_dpi,
                                         std::int32_t y_dpi);

// True when DrawPicture may draw into `target`: a 24-bit bitmap with its
// storage and both sides of at least 1 pixel.
bool PictureTargetAllowed(const Bitmap& target);

}  // namespace mirelight::platform

// The image store's own file readers, behind the file loader: the bitmap
// file reader and the icon reader. Each takes the whole file in memory,
// treats every byte as hostile and returns a bitmap for the store, or null
// when it refuses the file. Free functions without state; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/bitmap.h"

namespace mirelight::platform {

// A bitmap file ("BM", a file header, then a device-independent bitmap).
// Reads OS/2 core (12-byte) and 40- to 124-byte info headers; 1, 4 and 8 bits
// with a palette, 16 and 32 bits with or without bit fields, 24 bits, RLE8 and
// RLE4, bottom-up and top-down. The bitmap keeps the file's own format, so
// the recorded depth is the file's. Truncated pixel data, sizes the store
// cannot hold and inconsistent headers are refused; RLE runs and deltas that
// leave the row or the image are cut off there. Run-length data make the
// rows from the bottom up to the highest one they put a pixel in: a bitmap
// of no rows (height 0) when they hold none, which is no picture.
std::unique_ptr<Bitmap> ReadBitmapFile(const std::uint8_t* data, std::size_t size);

// A device-independent bitmap that starts with its info header. `bits_offset`
// is where the pixel data start, counted from `dib`, or -1 when they follow
// the header, masks and palette. For an icon image the header's height counts
// the colour rows and the mask rows, and only the colour rows are read.
std::unique_ptr<Bitmap> ReadDib(const std::uint8_t* dib, std::size_t size, std::int64_t bits_offset,
                                bool icon_image);

// An icon file (type 1) whose images are device-independent bitmaps or PNG
// files. Picks the largest image, then the deepest, and falls back to the
// next when that one cannot be read. Before anything is allocated for it, an
// image must hold its rows (IconImageHoldsItsRows, ico_header.h); all the
// attempts together decode no more than the file's bytes can hold. A bitmap
// image is read by ReadDib, a PNG image by the PNG decoder, as a PNG file
// would be: the rows its data hold, or none. The result is the icon's colour
// image as a 32-bit bitmap holding its red, green and blue (transparent parts
// keep the colour that the icon stores there).
std::unique_ptr<Bitmap> ReadIconFile(const std::uint8_t* data, std::size_t size);

}  // namespace mirelight::platform

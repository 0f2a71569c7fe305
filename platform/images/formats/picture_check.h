// The check of a whole file before a system picture reader (picture.h) hands
// it to the system's decoder, and the facts it found, which the readers use
// without reading the file's structure again.
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/images/formats/gif.h"
#include "platform/images/formats/metafile_work.h"

namespace mirelight::platform {

// The picture formats that the system picture readers hand to a decoder.
enum class PictureFormat { kNone, kGif, kBmp, kIco, kJpeg, kWmf, kEmf };

// What the check of a file found.
struct PictureCheck {
  PictureFormat format = PictureFormat::kNone;  // kNone: no file for a reader
  // The size the file announces, in pixels, and the rows of it that its data
  // fill: a BMP's or a JPEG's frame, which the checks take only when their
  // data fill every row; a GIF's logical screen, down to the end of its first
  // frame's rows decoded. An icon's images are its decoder's to choose: 0.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t rows = 0;
  GifFrame frame;  // a GIF's first frame, the only one a reader decodes
  // A metafile's natural size, in HIMETRIC, and the work of drawing it.
  std::int32_t himetric_width = 0;
  std::int32_t himetric_height = 0;
  MetafileWork work;
};

// Checks a whole picture file: its format, once the checks of that format
// pass; kNone for any other file and for one the checks refuse. Refused are:
// a GIF screen or first frame of a size the image store cannot hold, a GIF
// without a first frame (FindGifFirstFrame) or whose first frame's data fill
// no row of it (LzwPixels); a BMP that BmpFileCheck finds unreadable or
// whose data do not fill every row; an icon beyond IconWithinLimits or
// IconEntriesWithinFile; a JPEG that JpegFileCheck finds beyond its limits
// or whose data cannot hold its frame; a placeable metafile that CheckWmf
// refuses and an enhanced one that CheckEmf refuses.
PictureCheck CheckPictureFile(const std::uint8_t* data, std::size_t size);

}  // namespace mirelight::platform

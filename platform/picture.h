// The picture reader: decodes a whole file held in memory into a picture that
// has a natural size in HIMETRIC units (himetric.h) and can be drawn,
// upright, into a 24-bit bitmap of any size.
//
// It reads GIF (the first frame of an animation), BMP, ICO, JPEG and
// placeable Windows metafiles (WMF); on Win32 enhanced metafiles (EMF) too,
// which the GTK reader refuses. Anything else is refused. Every file passes
// the checks of CheckPictureFile (platform/images/formats/picture_check.h)
// before a decoder sees it.
//
// Threads: main thread only (the decoders behind it are not used
// concurrently; on Win32 they are COM objects of the thread's apartment).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/bitmap.h"
#include "platform/himetric.h"

namespace mirelight::platform {

struct Picture;

// Frees a picture and what it holds.
struct PictureDeleter {
  void operator()(Picture* picture) const noexcept;
};
using PicturePointer = std::unique_ptr<Picture, PictureDeleter>;

// Decodes `data`. A raster picture's natural size is its pixel size at
// x_dpi / y_dpi (see HimetricFromPixels), a GIF's that of its logical screen,
// of which only the first frame is decoded, alone and cropped to the rows its
// data fill; a metafile's comes from its header. `data` must stay valid as
// long as the picture. Null when the data is no picture this reader knows,
// cannot be decoded, announces a size the image store cannot hold or, for a
// metafile, a canvas or drawing work
// at its natural size beyond the limits of MetafileDrawingAllowed
// (platform/images/formats/metafile_work.h).
PicturePointer ReadPicture(const std::uint8_t* data, std::size_t size, std::int32_t x_dpi,
                           std::int32_t y_dpi);

void PictureHimetricSize(const Picture& picture, std::int32_t* width, std::int32_t* height);

// Draws the whole picture, scaled to the whole of `target` and upright;
// transparent parts are composited over black. A GIF's frame is drawn at its
// place on the screen: the rest of `target` is left as it is (black in a new
// image). False, with `target` unchanged, when `target` is not 24-bit, the
// picture cannot be rendered or, for a metafile, `target` is a canvas beyond
// the limits of MetafileDrawingAllowed.
bool DrawPicture(const Picture& picture, Bitmap& target);

}  // namespace mirelight::platform

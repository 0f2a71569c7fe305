// The first frame of a GIF made a GIF of its own for a decoder (which would
// composite it onto the whole logical screen, however little of it the
// frame covers), and its place on a target that the screen is scaled to.
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/images/formats/gif.h"

namespace mirelight::platform {

// The frame as it reaches the decoder: cropped to the rows its data fill,
// unless it is interlaced.
std::int32_t GifFrameRowsDecoded(const GifFrame& frame);

// Bytes of the GIF holding the first frame alone: frame.length + 1 bytes.
std::size_t GifOfFirstFrameLength(const GifFrame& frame);

// Writes that GIF into `out`: the file up to the end of the first image's
// data, the logical screen set to the frame's width and the rows decoded,
// the frame moved to its top-left corner and given those rows, then the
// trailer.
void WriteGifOfFirstFrame(const std::uint8_t* data, const GifFrame& frame, std::uint8_t* out);

// A GIF frame's place and size on a target of width x height pixels that the
// whole screen_width x screen_height logical screen is scaled to, each side
// at least 1 pixel.
GifFrame ScaleGifFrame(const GifFrame& frame, std::int32_t screen_width, std::int32_t screen_height,
                       std::int32_t width, std::int32_t height);

}  // namespace mirelight::platform

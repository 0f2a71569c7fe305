// GIF files, of which the picture readers decode the first frame alone: the
// header and logical screen, blocks up to the first image, its descriptor,
// colour table and LZW data.
//
// A frame's data may yield far fewer pixels than the frame announces: a
// large frame of clear codes alone holds no pixel, yet a decoder allocates
// and composites the whole frame. A walk of the frame's LZW codes, without
// output, counts the pixels they yield, so that a frame is cropped to the
// rows its data fill, or refused when they fill none. (The rows of an
// interlaced frame come in four passes, every eighth first: its data fill
// no band of top rows that a cropped frame could show, and it is decoded
// whole once they fill a row.)
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelight::platform {

// The first frame of a GIF file: where its image lies on the logical screen,
// the rows its data fill, and the length of the file up to the end of its
// data.
struct GifFrame {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t rows = 0;       // the rows its data fill, in their order, at most its height
  bool interlaced = false;     // its rows come in four passes, not top to bottom
  std::size_t descriptor = 0;  // where its image descriptor starts, after the separator
  std::size_t length = 0;
};

// True when the bytes start with a GIF signature (87a or 89a).
bool IsGif(const std::uint8_t* data, std::size_t size);

// The size of a GIF's logical screen (`data` holds at least its first 10
// bytes).
void GifScreenSize(const std::uint8_t* data, std::int32_t* width, std::int32_t* height);

// False when the GIF's blocks run past the end of the bytes before the first
// image's data end, or there is no image; else `frame` describes it.
bool FindGifFirstFrame(const std::uint8_t* data, std::size_t size, GifFrame* frame);

// The pixels that LZW data yield (`data` holds the minimum code size, then
// the data's sub-blocks up to their end), at most `most`: the codes are
// walked as a decoder reads them, from the first clear code or pixel to the
// end-of-information code, the end of the data or the first code that no
// decoder takes, only the length of each string kept. 0 for a minimum code
// size other than 1 to 11.
std::int64_t LzwPixels(const std::uint8_t* data, std::size_t size, std::int64_t most);

}  // namespace mirelight::platform

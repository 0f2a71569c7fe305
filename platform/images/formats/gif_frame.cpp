/*
 * Turns a GIF's first frame into a GIF of its own: the file is copied up to the end of that
 * frame's data, the screen and descriptor are rewritten so the frame sits at the origin with only
 * its decoded rows, and a trailer is added. A frame's place can also be scaled onto a target.
 */
#include "platform/images/formats/gif_frame.h"

#include <algorithm>
#include <cstring>

namespace mirelight::platform {
namespace {

// Low byte first; a value past 65535 keeps only its low 16 bits.
void PutLe16(std::uint8_t* at, std::int32_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

}  // namespace

std::int32_t GifFrameRowsDecoded(const GifFrame& frame) {
  // An interlaced frame is decoded whole, so it keeps its full height.
  return frame.interlaced ? frame.height : frame.rows;
}

std::size_t GifOfFirstFrameLength(const GifFrame& frame) {
  return frame.length + 1;
}

void WriteGifOfFirstFrame(const std::uint8_t* data, const GifFrame& frame, std::uint8_t* out) {
  // `out` must hold GifOfFirstFrameLength(frame) bytes, the last one taken by the trailer.
  std::memcpy(out, data, frame.length);
  const std::int32_t rows = GifFrameRowsDecoded(frame);
  PutLe16(out + 6, frame.width);
  PutLe16(out + 8, rows);
  PutLe16(out + frame.descriptor, 0);
  PutLe16(out + frame.descriptor + 2, 0);
  PutLe16(out + frame.descriptor + 6, rows);
  out[frame.length] = 0x3B;  // trailer
}

GifFrame ScaleGifFrame(const GifFrame& frame, std::int32_t screen_width, std::int32_t screen_height,
                       std::int32_t width, std::int32_t height) {
  // For example, left 50 on a 200-wide screen scaled to 100 gives 25; a screen side of 0 gives 0
  // instead of dividing by it.
  const auto scale = [](std::int64_t length, std::int64_t to, std::int64_t from) {
    return static_cast<std::int32_t>(from > 0 ? length * to / from : 0);
  };
  GifFrame scaled = frame;
  scaled.left = scale(frame.left, width, screen_width);
  scaled.top = scale(frame.top, height, screen_height);
  // A 1-pixel frame on a 200-wide screen scaled to 100 truncates to 0, so it is raised to 1.
  scaled.width = std::max(1, scale(frame.width, width, screen_width));
  scaled.height = std::max(1, scale(frame.height, height, screen_height));
  return scaled;
}

}  // namespace mirelight::platform

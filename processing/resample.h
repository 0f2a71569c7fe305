// The resampling arithmetic behind the image store's smooth resize: a
// Mitchell-Netravali filter and an area average, on top-down word arrays or
// on planes of byte channels.
//
// Threads: no state; any thread. The caller owns every buffer it passes in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "processing/processing.h"

namespace mirelight {

// Largest side either resampling takes: the area average's sums stay exact
// up to it.
inline constexpr std::int32_t kMaxResampleSide = 32767;

// On top-down word arrays. Each returns false, writing nothing, for a side
// below 1 or above kMaxResampleSide or a pixel buffer of either image, or of
// the intermediate one of width x source_height, of 2^31 bytes or more.
//
// Mitchell-Netravali (B = C = 1/3, support 2) in two one-dimensional passes,
// rows first; destination i of a pass is centred on source position
// (i + 0.5) / scale - 0.5 with scale = destination / source length; when
// reducing the filter is stretched by 1 / scale; taps outside the image are
// dropped and the weights normalised to a sum of 1. All four bytes of a word
// are filtered alike and each pass rounds to the nearest integer, halves
// upward, clamped to 0..255. A pass whose length does not change copies.
bool ResampleMitchell(const Pixel* source, std::int32_t source_width, std::int32_t source_height,
                      Pixel* destination, std::int32_t width, std::int32_t height);

// Area average: each destination pixel is the mean of the source area it
// covers, partly covered source pixels weighted by the covered fraction,
// per channel rounded half up. Top bytes of the result are 0.
bool ResampleAverage(const Pixel* source, std::int32_t source_width, std::int32_t source_height,
                     Pixel* destination, std::int32_t width, std::int32_t height);

}  // namespace mirelight

namespace mirelight::resample {

// A picture of byte-sized channels, reached row by row: row y starts at
// origin + y * step (a negative step walks a bottom-up bitmap).
struct Plane {
  std::uint8_t* origin;
  std::ptrdiff_t step;
  std::uint8_t* Row(std::int32_t y) const { return origin + y * step; }
};

Plane WordPlane(const Pixel* pixels, std::int32_t width);

// The Mitchell filter (as ResampleMitchell) on 4-byte pixels, rows first.
bool MitchellPlanes(Plane source, std::int32_t source_width, std::int32_t source_height,
                    Plane destination, std::int32_t width, std::int32_t height);

// The area average (as ResampleAverage) of pixels of `bytes` (3 or 4) channel
// bytes, of which the first three are averaged and a fourth is written 0.
bool AveragePlanes(Plane source, std::int32_t source_width, std::int32_t source_height,
                   Plane destination, std::int32_t width, std::int32_t height, int bytes);

}  // namespace mirelight::resample

// The arithmetic of fitting the revealed image to the screen, and the
// file-name part of a path. Pure functions, no platform calls.
#pragma once

#include <cstdint>
#include <string>

namespace mirelight {

// The largest image shown without reduction.
struct ViewLimits {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// 90 % of the display's size on each axis, formed in double precision and
// rounded to the nearest integer, halves to even. A size of 0 (a display that
// could not be read) gives a limit of 0.
ViewLimits ComputeViewLimits(std::int32_t display_width, std::int32_t display_height);

struct ViewSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool reduced = false;
};

// The size an image of width x height is shown at: its own when it fits the
// limits (strict comparisons), otherwise reduced to the limiting side with
// the aspect ratio kept by a truncating integer quotient (the height branch
// on equal ratios). Never reduces a side below 1 pixel, and never reduces
// against limits below 1 (an unknown display).
ViewSize FitToView(std::int32_t width, std::int32_t height, ViewLimits limits);

// The part of `path` after its last '/' or '\' (all of it when it has none).
std::string FileNamePart(const std::string& path);

}  // namespace mirelight

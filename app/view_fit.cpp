#include "app/view_fit.h"

#include <cmath>

namespace mirelight {

namespace {

std::int32_t NinetyPercent(std::int32_t size) {
  // nearbyint rounds in the default mode, halves to even.
  return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(size) * 0.9));
}

}  // namespace

ViewLimits ComputeViewLimits(std::int32_t display_width, std::int32_t display_height) {
  return {NinetyPercent(display_width), NinetyPercent(display_height)};
}

ViewSize FitToView(std::int32_t width, std::int32_t height, ViewLimits limits) {
  ViewSize size{width, height, false};
  if (limits.width < 1 || limits.height < 1 || width < 1 || height < 1) return size;
  if (width <= limits.width && height <= limits.height) return size;

  // Compare width / limit.width with height / limit.height exactly.
  const std::int64_t w = width, h = height, lw = limits.width, lh = limits.height;
  if (w * lh > h * lw) {
    size.width = limits.width;
    size.height = static_cast<std::int32_t>((h * lw) / w);
  } else {
    size.width = static_cast<std::int32_t>((w * lh) / h);
    size.height = limits.height;
  }
  // A very narrow or flat image would truncate to 0, which no bitmap holds.
  if (size.width < 1) size.width = 1;
  if (size.height < 1) size.height = 1;
  size.reduced = true;
  return size;
}

std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace mirelight

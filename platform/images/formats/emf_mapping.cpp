#include "platform/images/formats/emf_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/images/formats/byte_order.h"

namespace mirelight::platform {
namespace {

float LeFloat(const std::uint8_t* p) {
  const std::uint32_t bits = Le32(p);
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A world transform's eM11, eM12, eM21, eM22: the largest length it makes
// of a unit length, at most.
double WorldScale(const std::uint8_t* p) {
  return std::max(std::abs(double(LeFloat(p))) + std::abs(double(LeFloat(p + 8))),
                  std::abs(double(LeFloat(p + 4))) + std::abs(double(LeFloat(p + 12))));
}

}  // namespace

double EmfMapping::Page(bool across) const {
  const double millimetre = across ? millimetre_x : millimetre_y;
  switch (mode) {
    case 2:  // MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS
      return millimetre * 0.1;
    case 3:
      return millimetre * 0.01;
    case 4:
      return millimetre * 0.254;
    case 5:
      return millimetre * 0.0254;
    case 6:
      return millimetre * 25.4 / 1440;
    case 7:  // MM_ISOTROPIC, MM_ANISOTROPIC: viewport over window
    case 8:
      return across ? viewport_x / window_x : viewport_y / window_y;
    default:
      return 1;
  }
}

void EmfMapping::Follow(std::uint32_t type, const std::uint8_t* r, std::size_t length) {
  const auto value = [&](std::size_t at) { return double(SignedLe32(r + at)); };
  const bool window = type == 9 || type == 32;
  switch (type) {
    case 17:  // set mapping mode
      if (length >= 12) mode = Le32(r + 8);
      break;
    case 9:  // set window extent, set viewport extent: cx, cy
    case 11:
      if (length >= 16 && value(8) != 0 && value(12) != 0) {
        (window ? window_x : viewport_x) = value(8);
        (window ? window_y : viewport_y) = value(12);
      }
      break;
    case 31:  // scale viewport extent, scale window extent: x and y numerator, denominator
    case 32:
      if (length >= 24 && value(8) != 0 && value(12) != 0 && value(16) != 0 && value(20) != 0) {
        (window ? window_x : viewport_x) *= value(8) / value(12);
        (window ? window_y : viewport_y) *= value(16) / value(20);
      }
      break;
    case 35:  // set world transform
      if (length >= 32) world = WorldScale(r + 8);
      break;
    case 36:  // modify world transform: the transform, then how
      if (length >= 36) {
        const std::uint32_t how = Le32(r + 32);
        world = how == 1 ? 1 : how == 4 ? WorldScale(r + 8) : world * WorldScale(r + 8);
      }
      break;
    default:
      break;
  }
}

EmfMapping EmfMappingOfHeader(const std::uint8_t* data) {
  EmfMapping m;
  if (SignedLe32(data + 72) > 0 && SignedLe32(data + 80) > 0) {
    m.millimetre_x = double(SignedLe32(data + 72)) / SignedLe32(data + 80);
  }
  if (SignedLe32(data + 76) > 0 && SignedLe32(data + 84) > 0) {
    m.millimetre_y = double(SignedLe32(data + 76)) / SignedLe32(data + 84);
  }
  const double frame_x = (double(SignedLe32(data + 32)) - SignedLe32(data + 24)) / 100;
  const double frame_y = (double(SignedLe32(data + 36)) - SignedLe32(data + 28)) / 100;
  m.canvas_x = 1 / (frame_x * m.millimetre_x);
  m.canvas_y = 1 / (frame_y * m.millimetre_y);
  return m;
}

}  // namespace mirelight::platform

// The fake's picture reader reads nothing: in a binary that links the fake,
// the image store's own decoders are the only readers.
#include "platform/picture.h"

namespace mirelight::platform {

struct Picture {};

void PictureDeleter::operator()(Picture* picture) const noexcept {
  delete picture;
}

PicturePointer ReadPicture(const std::uint8_t*, std::size_t, std::int32_t, std::int32_t) {
  return nullptr;
}

void PictureHimetricSize(const Picture&, std::int32_t* width, std::int32_t* height) {
  *width = 0;
  *height = 0;
}

bool DrawPicture(const Picture&, Bitmap&) {
  return false;
}

}  // namespace mirelight::platform

// The picture reader over the system's picture object (OLE): the file's
// bytes, once their checks pass, go into a stream that the system decodes
// into a picture, which is rendered into a 24-bit section and copied out.
#include <windows.h>
// Built on windows.h:
#include <ocidl.h>
#include <olectl.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/images/formats/gif_frame.h"
#include "platform/images/formats/picture_check.h"
#include "platform/images/picture_sizes.h"
#include "platform/picture.h"
#include "platform/win32/com_apartment.h"
#include "platform/win32/gdi_object.h"

namespace mirelight::platform {

namespace {

// Releases a COM interface on scope exit.
template <typename Interface>
class ComPointer {
 public:
  ComPointer() = default;
  ComPointer(const ComPointer&) = delete;
  ComPointer& operator=(const ComPointer&) = delete;
  ~ComPointer() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  Interface* get() const { return pointer_; }
  Interface** out() { return &pointer_; }
  Interface* operator->() const { return pointer_; }

 private:
  Interface* pointer_ = nullptr;
};

// A movable global memory block, freed unless a stream took it.
class GlobalBlock {
 public:
  explicit GlobalBlock(SIZE_T size) : block_(GlobalAlloc(GMEM_MOVEABLE, size)) {}
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  ~GlobalBlock() {
    if (block_ != nullptr) GlobalFree(block_);
  }
  HGLOBAL get() const { return block_; }
  HGLOBAL release() {
    const HGLOBAL block = block_;
    block_ = nullptr;
    return block;
  }

 private:
  HGLOBAL block_;
};

// A memory DC with a bitmap selected into it, both freed on scope exit.
class MemoryCanvas {
 public:
  MemoryCanvas(HBITMAP bitmap)
      : dc_(CreateCompatibleDC(nullptr)),
        bitmap_(bitmap),
        old_(dc_ != nullptr && bitmap != nullptr ? SelectObject(dc_, bitmap) : nullptr) {}
  MemoryCanvas(const MemoryCanvas&) = delete;
  MemoryCanvas& operator=(const MemoryCanvas&) = delete;
  ~MemoryCanvas() {
    if (old_ != nullptr) SelectObject(dc_, old_);
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  HDC dc() const { return old_ != nullptr ? dc_ : nullptr; }

 private:
  HDC dc_;
  win32::GdiObject bitmap_;
  HGDIOBJ old_;
};

bool IsRaster(PictureFormat format) {
  return format == PictureFormat::kGif || format == PictureFormat::kBmp ||
         format == PictureFormat::kIco || format == PictureFormat::kJpeg;
}

// The kind of picture object the system must have made from the format.
bool TypeMatches(PictureFormat format, SHORT type) {
  switch (format) {
    case PictureFormat::kWmf:
      return type == PICTYPE_METAFILE;
    case PictureFormat::kEmf:
      return type == PICTYPE_ENHMETAFILE;
    case PictureFormat::kIco:
      return type == PICTYPE_ICON;
    default:
      return type == PICTYPE_BITMAP;
  }
}

// The pixel size of a raster picture object; false when unknown.
bool RasterSize(IPicture* picture, SHORT type, std::int32_t* width, std::int32_t* height) {
  OLE_HANDLE handle = 0;
  if (FAILED(picture->get_Handle(&handle)) || handle == 0) return false;
  const auto object = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(handle));
  BITMAP info{};
  if (type == PICTYPE_BITMAP) {
    if (GetObjectW(object, sizeof info, &info) == 0) return false;
    *width = info.bmWidth;
    *height = info.bmHeight;
    return true;
  }
  ICONINFO icon{};
  if (!GetIconInfo(static_cast<HICON>(object), &icon)) return false;
  const win32::GdiObject colour(icon.hbmColor), mask(icon.hbmMask);
  // Without a colour bitmap the mask holds both halves, one above the other.
  const bool has_colour = icon.hbmColor != nullptr;
  if (GetObjectW(has_colour ? icon.hbmColor : icon.hbmMask, sizeof info, &info) == 0) return false;
  *width = info.bmWidth;
  *height = has_colour ? info.bmHeight : info.bmHeight / 2;
  return true;
}

}  // namespace

struct Picture {
  win32::ComApartment apartment;  // outlives the picture object
  ComPointer<IPicture> object;
  PictureFormat format = PictureFormat::kNone;
  std::size_t size = 0;  // of the file
  MetafileWork work;     // a metafile's drawing
  NaturalSize natural;
  OLE_XSIZE_HIMETRIC source_width = 0;  // the object's own extent
  OLE_YSIZE_HIMETRIC source_height = 0;
  // A GIF's object holds its first frame alone, which lies at `frame` on a
  // logical screen of screen_width x screen_height.
  GifFrame frame;
  std::int32_t screen_width = 0;
  std::int32_t screen_height = 0;
};

PicturePointer ReadPicture(const std::uint8_t* data, std::size_t size, std::int32_t x_dpi,
                           std::int32_t y_dpi) {
  // The system reads the whole stream in one call, which nothing can stop
  // midway: the checks here are all that bound it.
  const PictureCheck check = CheckPictureFile(data, size);
  const PictureFormat format = check.format;
  if (format == PictureFormat::kNone) return nullptr;
  PicturePointer picture(new (std::nothrow) Picture{});
  if (picture == nullptr) return nullptr;
  picture->format = format;
  picture->size = size;
  picture->work = check.work;
  // A GIF's first frame reaches the decoder alone, as a GIF of its own size
  // cropped to the rows its data fill: the decoder would composite it onto
  // the whole logical screen.
  const bool gif = format == PictureFormat::kGif;
  if (gif) picture->frame = check.frame;
  const std::size_t total = gif ? GifOfFirstFrameLength(picture->frame) : size;
  if (total > static_cast<std::size_t>(INT32_MAX)) return nullptr;

  GlobalBlock block(total);
  if (block.get() == nullptr) return nullptr;
  auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block.get()));
  if (bytes == nullptr) return nullptr;
  if (gif) {
    WriteGifOfFirstFrame(data, picture->frame, bytes);
  } else {
    std::memcpy(bytes, data, size);
  }
  GlobalUnlock(block.get());

  ComPointer<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(block.get(), TRUE, stream.out()))) return nullptr;
  block.release();  // the stream frees it when released
  if (FAILED(OleLoadPicture(stream.get(), static_cast<LONG>(total), FALSE, IID_IPicture,
                            reinterpret_cast<void**>(picture->object.out()))) ||
      picture->object.get() == nullptr) {
    return nullptr;
  }
  IPicture* object = picture->object.get();
  SHORT type = PICTYPE_UNINITIALIZED;
  if (FAILED(object->get_Type(&type)) || !TypeMatches(format, type) ||
      FAILED(object->get_Width(&picture->source_width)) ||
      FAILED(object->get_Height(&picture->source_height)) || picture->source_width <= 0 ||
      picture->source_height <= 0) {
    return nullptr;
  }
  if (IsRaster(format)) {
    // The object's own extent follows the screen's resolution; the natural
    // size follows the one asked for.
    std::int32_t width = 0, height = 0;
    if (!RasterSize(object, type, &width, &height)) return nullptr;
    picture->frame.width = width;
    picture->frame.height = height;
    if (gif) {
      // The logical screen's size, which the first frame may not fill.
      width = check.width;
      height = check.height;
    }
    if (!ImageSizeAllowed(width, height)) return nullptr;
    picture->screen_width = width;
    picture->screen_height = height;
    picture->natural = RasterNaturalSize(width, height, x_dpi, y_dpi);
  } else {
    picture->natural = {picture->source_width, picture->source_height};
    if (!MetafileDrawingAllowedAtNaturalSize(check.work, size, picture->natural, x_dpi, y_dpi)) {
      return nullptr;
    }
  }
  return picture;
}

void PictureHimetricSize(const Picture& picture, std::int32_t* width, std::int32_t* height) {
  *width = picture.natural.width;
  *height = picture.natural.height;
}

bool DrawPicture(const Picture& picture, Bitmap& target) {
  if (!PictureTargetAllowed(target)) return false;
  // A raster covers its place on the target, scaled with its screen; a
  // metafile covers all of it.
  GifFrame place{0, 0, target.width, target.height};
  if (IsRaster(picture.format)) {
    place = ScaleGifFrame(picture.frame, picture.screen_width, picture.screen_height, target.width,
                          target.height);
  } else if (!MetafileDrawingAllowed(picture.work, picture.size, target.width, target.height)) {
    return false;
  }
  // Rows and columns of the place that lie on the target.
  const std::int32_t rows = std::min(place.height, target.height - place.top);
  const std::int32_t columns = std::min(place.width, target.width - place.left);
  if (rows < 1 || columns < 1) return true;
  const std::int32_t width = place.width, height = place.height;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, as the rows are copied
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const MemoryCanvas canvas(section);
  if (canvas.dc() == nullptr || bits == nullptr) return false;
  // Black first: transparent parts stay black.
  PatBlt(canvas.dc(), 0, 0, width, height, BLACKNESS);
  // HIMETRIC runs upward, device pixels downward: the source is given from
  // its top edge down.
  if (FAILED(picture.object->Render(canvas.dc(), 0, 0, width, height, 0, picture.source_height,
                                    picture.source_width, -picture.source_height, nullptr))) {
    return false;
  }
  GdiFlush();
  const std::int64_t stride = BitmapStride(width, 24);
  for (std::int32_t y = 0; y < rows; ++y) {
    const std::int32_t row = place.top + y;
    std::memcpy(target.bits.get() +
                    std::int64_t{target.bottom_up ? target.height - 1 - row : row} * target.stride +
                    std::int64_t{place.left} * 3,
                static_cast<const std::uint8_t*>(bits) + std::int64_t{y} * stride,
                static_cast<std::size_t>(columns) * 3);
  }
  return true;
}

void PictureDeleter::operator()(Picture* picture) const noexcept {
  delete picture;
}

}  // namespace mirelight::platform

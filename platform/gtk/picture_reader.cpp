// The picture reader over gdk-pixbuf's loaders. Enhanced metafiles (EMF)
// are not read: the one converter Debian offers overruns its buffers on
// damaged files.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <new>

#include "platform/images/file_checks.h"
#include "platform/picture.h"

namespace mirelight::platform {

enum class PictureKind { kRaster, kWmf };

struct Picture {
  PictureKind kind;
  std::int32_t himetric_width;
  std::int32_t himetric_height;
  GdkPixbuf* raster;         // kRaster: the decoded image (first frame)
  const std::uint8_t* data;  // kWmf: the caller's file bytes
  std::size_t size;
};

namespace {

// The gdk-pixbuf loader for a raster file that passed its checks, or null
// for a kind not decoded as a raster here.
const char* RasterLoaderFor(PictureFormat format) {
  switch (format) {
    case PictureFormat::kGif:
      return "gif";
    case PictureFormat::kBmp:
      return "bmp";
    case PictureFormat::kIco:
      return "ico";
    case PictureFormat::kJpeg:
      return "jpeg";
    default:
      return nullptr;
  }
}

struct Prepared {
  bool too_large;
  std::int32_t width;  // forced size for a rendering, or 0
  std::int32_t height;
};

// Refuses (and shrinks to nothing) an image the store could not hold, before
// the loader allocates it; forces the size of a metafile rendering.
void OnSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer user) {
  auto* prepared = static_cast<Prepared*>(user);
  if (prepared->width > 0) {
    gdk_pixbuf_loader_set_size(loader, prepared->width, prepared->height);
  } else if (width > 0 && height > 0 && !ImageSizeAllowed(width, height)) {
    prepared->too_large = true;
    gdk_pixbuf_loader_set_size(loader, 1, 1);
  }
}

// Runs the gdk-pixbuf loader `type` over the bytes; a forced size of 0 keeps
// the natural one. Returns a new reference, or null.
GdkPixbuf* LoadPixbuf(const char* type, const std::uint8_t* data, std::size_t size,
                      std::int32_t width, std::int32_t height) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, nullptr);
  if (loader == nullptr) return nullptr;
  Prepared prepared{false, width, height};
  g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &prepared);
  bool written = false;
  if (std::strcmp(type, "gif") == 0) {
    // Only the first frame is shown: the loader gets no more frames to decode
    // than that, however many the file holds, and then the trailer.
    static const guchar kTrailer = 0x3B;
    written = gdk_pixbuf_loader_write(loader, data, GifFirstImageLength(data, size), nullptr) &&
              gdk_pixbuf_loader_write(loader, &kTrailer, 1, nullptr);
  } else {
    written = gdk_pixbuf_loader_write(loader, data, size, nullptr);
  }
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = nullptr;
  if (written && closed && !prepared.too_large) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf != nullptr) g_object_ref(pixbuf);
  }
  g_object_unref(loader);
  if (pixbuf != nullptr &&
      (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
       gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
       gdk_pixbuf_get_n_channels(pixbuf) != (gdk_pixbuf_get_has_alpha(pixbuf) ? 4 : 3) ||
       !ImageSizeAllowed(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)))) {
    g_object_unref(pixbuf);
    pixbuf = nullptr;
  }
  return pixbuf;
}

}  // namespace

std::int32_t HimetricFromPixels(std::int32_t pixels, std::int32_t dpi) {
  if (pixels < 1 || dpi < 1) return 0;
  return static_cast<std::int32_t>((std::int64_t{pixels} * 2540 + dpi - 1) / dpi);
}

PicturePointer ReadPicture(const std::uint8_t* data, std::size_t size, std::int32_t x_dpi,
                           std::int32_t y_dpi) {
  PicturePointer picture(new (std::nothrow) Picture{});
  if (picture == nullptr) return nullptr;
  picture->data = data;
  picture->size = size;
  bool ok = false;
  const PictureFormat format = CheckPictureFile(data, size);
  if (const char* type = RasterLoaderFor(format)) {
    picture->kind = PictureKind::kRaster;
    picture->raster = LoadPixbuf(type, data, size, 0, 0);
    if (picture->raster != nullptr) {
      picture->himetric_width = HimetricFromPixels(gdk_pixbuf_get_width(picture->raster), x_dpi);
      picture->himetric_height = HimetricFromPixels(gdk_pixbuf_get_height(picture->raster), y_dpi);
      ok = true;
    }
  } else if (format == PictureFormat::kWmf) {
    picture->kind = PictureKind::kWmf;
    PlaceableWmfHimetricSize(data, &picture->himetric_width, &picture->himetric_height);
    ok = true;
  }
  if (!ok) picture.reset();
  return picture;
}

void PictureHimetricSize(const Picture& picture, std::int32_t* width, std::int32_t* height) {
  *width = picture.himetric_width;
  *height = picture.himetric_height;
}

bool DrawPicture(const Picture& picture, Bitmap& target) {
  if (target.bits_per_pixel != 24 || target.bits == nullptr || target.width < 1 ||
      target.height < 1) {
    return false;
  }
  const std::int32_t width = target.width, height = target.height;
  GdkPixbuf* pixbuf = nullptr;
  switch (picture.kind) {
    case PictureKind::kRaster:
      pixbuf = gdk_pixbuf_get_width(picture.raster) == width &&
                       gdk_pixbuf_get_height(picture.raster) == height
                   ? GDK_PIXBUF(g_object_ref(picture.raster))
                   : gdk_pixbuf_scale_simple(picture.raster, width, height, GDK_INTERP_BILINEAR);
      break;
    case PictureKind::kWmf:
      pixbuf = LoadPixbuf("wmf", picture.data, picture.size, width, height);
      break;
  }
  if (pixbuf == nullptr) return false;
  const bool fits =
      gdk_pixbuf_get_width(pixbuf) == width && gdk_pixbuf_get_height(pixbuf) == height;
  if (fits) {
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int source_stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
    for (std::int32_t y = 0; y < height; ++y) {
      const guint8* in = source + std::int64_t{y} * source_stride;
      std::uint8_t* out =
          target.bits.get() + std::int64_t{target.bottom_up ? height - 1 - y : y} * target.stride;
      for (std::int32_t x = 0; x < width; ++x, in += channels, out += 3) {
        const int a = alpha ? in[3] : 255;
        out[0] = static_cast<std::uint8_t>((in[2] * a + 127) / 255);
        out[1] = static_cast<std::uint8_t>((in[1] * a + 127) / 255);
        out[2] = static_cast<std::uint8_t>((in[0] * a + 127) / 255);
      }
    }
  }
  g_object_unref(pixbuf);
  return fits;
}

void PictureDeleter::operator()(Picture* picture) const noexcept {
  if (picture->raster != nullptr) g_object_unref(picture->raster);
  delete picture;
}

}  // namespace mirelight::platform

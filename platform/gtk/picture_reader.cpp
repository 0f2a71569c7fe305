// The picture reader over gdk-pixbuf's loaders. Enhanced metafiles (EMF)
// are not read: the one converter Debian offers overruns its buffers on
// damaged files.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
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

std::uint32_t Le16(const std::uint8_t* p) {
  return p[0] | p[1] << 8;
}
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}
std::int32_t LeSigned32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(Le32(p));
}
std::int16_t LeSigned16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(Le16(p));
}

bool StartsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t n) {
  return size >= n && std::memcmp(data, magic, n) == 0;
}

// The gdk-pixbuf loader for a raster file, or null for a kind not read here.
// Formats whose header gives the canvas size are checked before the loader
// allocates it.
const char* RasterLoaderFor(const std::uint8_t* data, std::size_t size) {
  if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) {
    if (size < 10 || !ImageSizeAllowed(Le16(data + 6), Le16(data + 8))) return nullptr;
    return "gif";
  }
  if (StartsWith(data, size, "BM", 2)) {
    // The loader allocates the info header's announced length, the palette
    // of the announced number of colours and the gap up to the announced
    // pixel offset before it reads them: all must lie within the file.
    if (size < 26 || Le32(data + 14) > size - 14 || Le32(data + 10) > size) return nullptr;
    if (Le32(data + 14) >= 40 && Le32(data + 46) > size / 4) return nullptr;
    std::int64_t width = 0, height = 0;
    if (Le32(data + 14) == 12) {  // OS/2 core header: 16-bit sides
      width = Le16(data + 18);
      height = Le16(data + 20);
    } else {
      width = LeSigned32(data + 18);
      height = LeSigned32(data + 22);
      if (height < 0) height = -height;
    }
    return ImageSizeAllowed(width, height) ? "bmp" : nullptr;
  }
  if (StartsWith(data, size, "\0\0\1\0", 4)) {
    // The loader allocates the image it picks at the size its header gives.
    return IconWithinLimits(data, size) ? "ico" : nullptr;
  }
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) {
    // The loader has no limit of its own on scans or coefficient memory.
    return JpegWithinLimits(data, size) ? "jpeg" : nullptr;
  }
  return nullptr;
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

// HIMETRIC from a metafile's own units: length * 2540 / units_per_inch,
// rounded to nearest. 0 when it does not fit.
std::int32_t HimetricFromUnits(std::int64_t length, std::int64_t units_per_inch) {
  if (length < 0) length = -length;
  if (units_per_inch <= 0) return 0;
  const std::int64_t himetric = (length * 2540 + units_per_inch / 2) / units_per_inch;
  return himetric > INT32_MAX ? 0 : static_cast<std::int32_t>(himetric);
}

// Placeable metafile header: key, handle, bounding box, units per inch,
// reserved, checksum (XOR of the ten words before it), then the metafile.
bool ReadWmfHeader(const std::uint8_t* data, std::size_t size, Picture* picture) {
  if (size < 22 + 18 || Le32(data) != 0x9AC6CDD7u) return false;
  std::uint32_t checksum = 0;
  for (int i = 0; i < 10; ++i) checksum ^= Le16(data + 2 * i);
  if (checksum != Le16(data + 20)) return false;
  // The metafile header that follows: type 1 or 2, 9 words long, and a
  // total size and largest record within the file. The renderer allocates
  // the largest record as announced, so it is checked here, and it trusts
  // the records' lengths and point counts, which are walked before it runs.
  const std::uint8_t* meta = data + 22;
  const std::uint64_t available_words = (size - 22) / 2;
  if ((Le16(meta) != 1 && Le16(meta) != 2) || Le16(meta + 2) != 9 ||
      Le32(meta + 6) > available_words || Le32(meta + 12) > available_words ||
      !WmfRecordsWithinLimits(meta, size - 22)) {
    return false;
  }
  const std::int64_t left = LeSigned16(data + 6), top = LeSigned16(data + 8);
  const std::int64_t right = LeSigned16(data + 10), bottom = LeSigned16(data + 12);
  const std::int64_t inch = Le16(data + 14);
  picture->himetric_width = HimetricFromUnits(right - left, inch);
  picture->himetric_height = HimetricFromUnits(bottom - top, inch);
  return picture->himetric_width > 0 && picture->himetric_height > 0;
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
  if (const char* type = RasterLoaderFor(data, size)) {
    picture->kind = PictureKind::kRaster;
    picture->raster = LoadPixbuf(type, data, size, 0, 0);
    if (picture->raster != nullptr) {
      picture->himetric_width = HimetricFromPixels(gdk_pixbuf_get_width(picture->raster), x_dpi);
      picture->himetric_height = HimetricFromPixels(gdk_pixbuf_get_height(picture->raster), y_dpi);
      ok = true;
    }
  } else if (ReadWmfHeader(data, size, picture.get())) {
    picture->kind = PictureKind::kWmf;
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

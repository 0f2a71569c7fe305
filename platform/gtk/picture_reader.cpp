// The picture reader over gdk-pixbuf's loaders. Enhanced metafiles (EMF)
// are not read: the one converter Debian offers overruns its buffers on
// damaged files.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <memory>
#include <new>

#include "platform/gtk/glib_owner.h"
#include "platform/images/formats/gif_frame.h"
#include "platform/images/formats/picture_check.h"
#include "platform/images/load_budget.h"
#include "platform/images/picture_sizes.h"
#include "platform/picture.h"

namespace mirelight::platform {

using desktop::ObjectRef;

enum class PictureKind { kRaster, kWmf };

struct Picture {
  PictureKind kind;
  NaturalSize natural;
  ObjectRef<GdkPixbuf> raster;  // kRaster: the decoded image (a GIF's first frame alone)
  GifFrame place;  // kRaster: where it lies on a screen of screen_width x screen_height
  std::int32_t screen_width;
  std::int32_t screen_height;
  const std::uint8_t* data;  // kWmf: the caller's file bytes
  std::size_t size;
  MetafileWork work;  // kWmf: the work of drawing it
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

// The load budget's part for each pixel of a raster of `format`.
std::int64_t RasterNanosecondsPerPixel(PictureFormat format) {
  switch (format) {
    case PictureFormat::kBmp:
      return kBmpNanosecondsPerPixel;
    case PictureFormat::kIco:
      return kIcoNanosecondsPerPixel;
    case PictureFormat::kJpeg:
      return kJpegNanosecondsPerPixel;
    default:
      return kGifNanosecondsPerPixel;
  }
}

struct Prepared {
  std::int64_t nanoseconds_per_pixel;  // the load budget's part
  bool too_large;
  std::int32_t width;  // forced size for a rendering, or 0
  std::int32_t height;
};

// Refuses (and shrinks to nothing) an image the store could not hold, before
// the loader allocates it; forces the size of a metafile rendering.
void OnSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer user) {
  auto* prepared = static_cast<Prepared*>(user);
  AnnounceLoadPixels(std::int64_t{width} * height, prepared->nanoseconds_per_pixel);
  if (prepared->width > 0) {
    gdk_pixbuf_loader_set_size(loader, prepared->width, prepared->height);
  } else if (width > 0 && height > 0 && !ImageSizeAllowed(width, height)) {
    prepared->too_large = true;
    gdk_pixbuf_loader_set_size(loader, 1, 1);
  }
}

// Bytes given to a loader at a time, the load's budget asked before every
// write, whatever the file's size: a loader decodes what a write gives it
// before the write returns, so a file given in one write is decoded
// unbounded. The pieces grow from kFirstPiece, each as large as all before
// it, up to kLargestPiece, since the GIF loader decodes its frame from the
// start again at every write: 16 MiB of a 4000 x 3000 GIF cost 2.7 s in
// pieces of 1 MiB, and ran out of budget after 6.7 s in pieces of 64 KiB; a
// uniform 12000 x 12000 GIF of 105 KiB costs 1.6 times in two pieces what it
// costs in one. (The JPEG loader draws what a progressive file holds so far
// after every write that completes a scan.)
constexpr std::size_t kFirstPiece = std::size_t{64} << 10;
constexpr std::size_t kLargestPiece = std::size_t{1} << 20;

// Feeds the bytes to the loader in pieces; false on a loader error or once
// the load's budget is spent.
bool WriteInPieces(GdkPixbufLoader* loader, const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at < size;) {
    const std::size_t piece = std::min(std::clamp(at, kFirstPiece, kLargestPiece), size - at);
    if (LoadBudgetSpent() || !gdk_pixbuf_loader_write(loader, data + at, piece, nullptr)) {
      return false;
    }
    at += piece;
  }
  return true;
}

// Whether the pixbuf is 8-bit RGB, with or without alpha, of a size the
// store can hold.
bool PixbufUsable(const GdkPixbuf* pixbuf) {
  return gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
         gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 &&
         gdk_pixbuf_get_n_channels(pixbuf) == (gdk_pixbuf_get_has_alpha(pixbuf) ? 4 : 3) &&
         ImageSizeAllowed(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
}

// Runs the gdk-pixbuf loader `type` over the bytes; a forced size of 0 keeps
// the natural one. Returns a new reference, or null.
ObjectRef<GdkPixbuf> LoadPixbuf(const char* type, std::int64_t nanoseconds_per_pixel,
                                const std::uint8_t* data, std::size_t size, std::int32_t width,
                                std::int32_t height) {
  Prepared prepared{nanoseconds_per_pixel, false, width,
                    height};  // outlives the loader that reports to it
  const ObjectRef<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(type, nullptr));
  if (loader == nullptr) return nullptr;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(OnSizePrepared), &prepared);
  const bool written = WriteInPieces(loader.get(), data, size);
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!written || !closed || prepared.too_large || LoadBudgetSpent()) return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (pixbuf == nullptr || !PixbufUsable(pixbuf)) return nullptr;
  return ObjectRef<GdkPixbuf>(GDK_PIXBUF(g_object_ref(pixbuf)));
}

// A GIF's first frame decoded alone, at its own size and cropped to the rows
// its data fill: the loader would composite it onto the whole logical
// screen, however little of it the frame covers. The picture keeps the
// screen's size and the frame's place on it.
bool ReadGifFrame(Picture& picture, const std::uint8_t* data, const PictureCheck& check) {
  const GifFrame& frame = check.frame;
  std::unique_ptr<std::uint8_t[]> alone(new (std::nothrow)
                                            std::uint8_t[GifOfFirstFrameLength(frame)]);
  if (alone == nullptr) return false;
  WriteGifOfFirstFrame(data, frame, alone.get());
  picture.raster =
      LoadPixbuf("gif", kGifNanosecondsPerPixel, alone.get(), GifOfFirstFrameLength(frame), 0, 0);
  picture.place = frame;
  picture.place.height = GifFrameRowsDecoded(frame);
  picture.screen_width = check.width;
  picture.screen_height = check.height;
  return picture.raster != nullptr;
}

// Any other raster, which fills its screen.
bool ReadRaster(Picture& picture, PictureFormat format, const std::uint8_t* data,
                std::size_t size) {
  picture.raster =
      LoadPixbuf(RasterLoaderFor(format), RasterNanosecondsPerPixel(format), data, size, 0, 0);
  if (picture.raster == nullptr) return false;
  picture.screen_width = picture.place.width = gdk_pixbuf_get_width(picture.raster.get());
  picture.screen_height = picture.place.height = gdk_pixbuf_get_height(picture.raster.get());
  return true;
}

// Copies the pixbuf into the target with its top-left corner at left, top,
// clipped to the target, composited over black.
void CopyPixbuf(const GdkPixbuf* pixbuf, Bitmap& target, std::int32_t left, std::int32_t top) {
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int source_stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
  const std::int32_t width = std::min(gdk_pixbuf_get_width(pixbuf), target.width - left);
  const std::int32_t height = std::min(gdk_pixbuf_get_height(pixbuf), target.height - top);
  for (std::int32_t y = 0; y < height; ++y) {
    const guint8* in = source + std::int64_t{y} * source_stride;
    const std::int32_t row = top + y;
    std::uint8_t* out =
        target.bits.get() +
        std::int64_t{target.bottom_up ? target.height - 1 - row : row} * target.stride +
        std::int64_t{left} * 3;
    for (std::int32_t x = 0; x < width; ++x, in += channels, out += 3) {
      const int a = alpha ? in[3] : 255;
      out[0] = static_cast<std::uint8_t>((in[2] * a + 127) / 255);
      out[1] = static_cast<std::uint8_t>((in[1] * a + 127) / 255);
      out[2] = static_cast<std::uint8_t>((in[0] * a + 127) / 255);
    }
  }
}

// The metafile rendered at width x height, under a budget of its own when
// no load runs (the rendering is the work of the load that asked for it).
ObjectRef<GdkPixbuf> DrawWmf(const Picture& picture, std::int32_t width, std::int32_t height) {
  const LoadBudget budget(picture.size);
  AnnounceLoadPixels(std::int64_t{width} * height, kMetafileNanosecondsPerPixel);
  return LoadPixbuf("wmf", kMetafileNanosecondsPerPixel, picture.data, picture.size, width, height);
}

}  // namespace

PicturePointer ReadPicture(const std::uint8_t* data, std::size_t size, std::int32_t x_dpi,
                           std::int32_t y_dpi) {
  const LoadBudget budget(size);
  PicturePointer picture(new (std::nothrow) Picture{});
  if (picture == nullptr) return nullptr;
  picture->data = data;
  picture->size = size;
  bool ok = false;
  const PictureCheck check = CheckPictureFile(data, size);
  if (RasterLoaderFor(check.format) != nullptr) {
    picture->kind = PictureKind::kRaster;
    ok = check.format == PictureFormat::kGif ? ReadGifFrame(*picture, data, check)
                                             : ReadRaster(*picture, check.format, data, size);
    picture->natural =
        RasterNaturalSize(picture->screen_width, picture->screen_height, x_dpi, y_dpi);
  } else if (check.format == PictureFormat::kWmf) {
    picture->kind = PictureKind::kWmf;
    picture->natural = {check.himetric_width, check.himetric_height};
    picture->work = check.work;
    ok = MetafileDrawingAllowedAtNaturalSize(check.work, size, picture->natural, x_dpi, y_dpi);
  }
  if (!ok) picture.reset();
  return picture;
}

void PictureHimetricSize(const Picture& picture, std::int32_t* width, std::int32_t* height) {
  *width = picture.natural.width;
  *height = picture.natural.height;
}

bool DrawPicture(const Picture& picture, Bitmap& target) {
  if (!PictureTargetAllowed(target)) return false;
  const std::int32_t width = target.width, height = target.height;
  GifFrame place{0, 0, width, height};
  ObjectRef<GdkPixbuf> pixbuf;
  switch (picture.kind) {
    case PictureKind::kRaster: {
      place =
          ScaleGifFrame(picture.place, picture.screen_width, picture.screen_height, width, height);
      GdkPixbuf* raster = picture.raster.get();
      pixbuf.reset(
          gdk_pixbuf_get_width(raster) == place.width &&
                  gdk_pixbuf_get_height(raster) == place.height
              ? GDK_PIXBUF(g_object_ref(raster))
              : gdk_pixbuf_scale_simple(raster, place.width, place.height, GDK_INTERP_BILINEAR));
      break;
    }
    case PictureKind::kWmf:
      if (!MetafileDrawingAllowed(picture.work, picture.size, width, height)) return false;
      pixbuf = DrawWmf(picture, width, height);
      break;
  }
  if (pixbuf == nullptr) return false;
  const bool fits = gdk_pixbuf_get_width(pixbuf.get()) == place.width &&
                    gdk_pixbuf_get_height(pixbuf.get()) == place.height;
  if (fits) CopyPixbuf(pixbuf.get(), target, place.left, place.top);
  return fits;
}

void PictureDeleter::operator()(Picture* picture) const noexcept {
  delete picture;
}

}  // namespace mirelight::platform

// TIFF through libtiff's RGBA image reader, which converts every photometric
// interpretation it knows to 8-bit red, green, blue, alpha.
#include <tiffio.h>

#include <cstdarg>
#include <cstring>
#include <mutex>

#include "platform/decoders/decoder.h"
#include "platform/decoders/support.h"

namespace mirelight::platform {
namespace {

// Largest single allocation libtiff may make for one file (strip and tile
// buffers, tag arrays). The RGBA raster itself is the image's own memory.
constexpr tmsize_t kMaxTiffAllocation = tmsize_t{512} << 20;

constexpr std::uint16_t kOldJpeg = 6;
constexpr std::uint16_t kOldDeflate = 32946;

int SilentHandler(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

// Messages raised before a file is open go to libtiff's process-wide
// handlers; those are silenced once.
void SilenceGlobalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

bool Accept(DecodeJob& job) {
  SilenceGlobalHandlers();
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return false;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options, SilentHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, SilentHandler, nullptr);
  TIFF* tiff = TIFFOpenExt(job.path, "r", options);
  TIFFOpenOptionsFree(options);
  if (tiff == nullptr) return false;
  std::uint32_t width = 0, height = 0;
  std::uint16_t compression = COMPRESSION_NONE;
  const bool ok = TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) == 1 &&
                  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) == 1 &&
                  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression) == 1 &&
                  compression != kOldJpeg && compression != kOldDeflate &&
                  ImageSizeAllowed(width, height);
  if (!ok) {
    TIFFClose(tiff);
    return false;
  }
  job.width = static_cast<std::int32_t>(width);
  job.height = static_cast<std::int32_t>(height);
  job.bits_per_pixel = 32;
  job.state = tiff;
  return true;
}

void Decode(DecodeJob& job, std::uint8_t* pixels, std::int32_t stride, bool first_row_last) {
  auto* tiff = static_cast<TIFF*>(job.state);
  // A 32-bit bitmap row holds exactly one raster row, so the raster is read
  // straight into the bitmap. libtiff's bottom-left orientation puts the
  // picture's first row last in memory.
  if (stride != job.width * 4) return;
  auto* raster = reinterpret_cast<std::uint32_t*>(pixels);
  TIFFReadRGBAImageOriented(tiff, static_cast<std::uint32_t>(job.width),
                            static_cast<std::uint32_t>(job.height), raster,
                            first_row_last ? ORIENTATION_BOTLEFT : ORIENTATION_TOPLEFT,
                            /*stop_on_error=*/0);
  // Raster words are red in the low byte, then green, blue, alpha; the
  // bitmap stores blue, green, red, alpha.
  const std::int64_t count = std::int64_t{job.width} * job.height;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::uint32_t abgr = raster[i];
    std::uint8_t* out = pixels + i * 4;
    out[0] = static_cast<std::uint8_t>(TIFFGetB(abgr));
    out[1] = static_cast<std::uint8_t>(TIFFGetG(abgr));
    out[2] = static_cast<std::uint8_t>(TIFFGetR(abgr));
    out[3] = static_cast<std::uint8_t>(TIFFGetA(abgr));
  }
}

void Release(DecodeJob& job) {
  TIFFClose(static_cast<TIFF*>(job.state));
  job.state = nullptr;
}

}  // namespace

const ImageDecoder kTiffDecoder = {"TIFF", Accept, Decode, Release};

}  // namespace mirelight::platform

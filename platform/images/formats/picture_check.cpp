#include "platform/images/formats/picture_check.h"

#include <algorithm>
#include <cstring>

#include "platform/bitmap.h"
#include "platform/images/formats/bmp_header.h"
#include "platform/images/formats/emf.h"
#include "platform/images/formats/ico_header.h"
#include "platform/images/formats/jpeg_header.h"
#include "platform/images/formats/wmf.h"

namespace mirelight::platform {
namespace {

bool StartsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t n) {
  return size >= n && std::memcmp(data, magic, n) == 0;
}

PictureCheck Gif(const std::uint8_t* data, std::size_t size) {
  PictureCheck check;
  if (size < 10) return check;
  GifScreenSize(data, &check.width, &check.height);
  if (!ImageSizeAllowed(check.width, check.height) ||
      !FindGifFirstFrame(data, size, &check.frame) ||
      !ImageSizeAllowed(check.frame.width, check.frame.height) || check.frame.rows < 1) {
    return check;
  }
  check.format = PictureFormat::kGif;
  check.rows = static_cast<std::int32_t>(
      std::min<std::int64_t>(check.height, std::int64_t{check.frame.top} + check.frame.rows));
  return check;
}

PictureCheck Metafile(PictureFormat format, const MetafileCheck& metafile) {
  PictureCheck check;
  if (!metafile.taken) return check;
  check.format = format;
  check.himetric_width = metafile.himetric_width;
  check.himetric_height = metafile.himetric_height;
  check.work = metafile.work;
  return check;
}

PictureCheck Raster(PictureFormat format, bool within) {
  PictureCheck check;
  if (within) check.format = format;
  return check;
}

}  // namespace

PictureCheck CheckPictureFile(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr) return {};
  if (IsGif(data, size)) return Gif(data, size);
  if (StartsWith(data, size, "BM", 2)) {
    const BmpFileFacts facts = BmpFileCheck(data, size);
    return Raster(PictureFormat::kBmp, facts.readable && facts.fillable_rows == facts.height);
  }
  if (StartsWith(data, size, "\0\0\1\0", 4)) {
    return Raster(PictureFormat::kIco,
                  IconWithinLimits(data, size) && IconEntriesWithinFile(data, size));
  }
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) {
    const JpegFacts facts = JpegFileCheck(data, size);
    return Raster(PictureFormat::kJpeg, facts.within_limits && facts.data_hold_the_frame);
  }
  if (IsPlaceableWmf(data, size)) return Metafile(PictureFormat::kWmf, CheckWmf(data, size));
  if (IsEmf(data, size)) return Metafile(PictureFormat::kEmf, CheckEmf(data, size));
  return {};
}

}  // namespace mirelight::platform

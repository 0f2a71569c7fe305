/*
 * Recognises a picture file by its first bytes, runs that format's checks and copies what they
 * found into a PictureCheck. The first signature that matches decides the format, and a file
 * refused by its format's checks is not tried as another. Each helper returns a default
 * PictureCheck, format kNone, on any refusal, so a caller need only test format.
 */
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
  // The size test comes first so that memcmp never reads past the data.
  return size >= n && std::memcmp(data, magic, n) == 0;
}

PictureCheck Gif(const std::uint8_t* data, std::size_t size) {
  PictureCheck check;
  // Ten bytes are the GIF signature and the two 16-bit screen sizes read next.
  if (size < 10) return check;
  GifScreenSize(data, &check.width, &check.height);
  // The screen and the first frame must each fit the image store, and the frame must fill at least
  // one row.
  if (!ImageSizeAllowed(check.width, check.height) ||
      !FindGifFirstFrame(data, size, &check.frame) ||
      !ImageSizeAllowed(check.frame.width, check.frame.height) || check.frame.rows < 1) {
    return check;
  }
  check.format = PictureFormat::kGif;
  // A frame at top 10 with 30 rows on a 32-row screen gives 32 rows, not 40.
  check.rows = static_cast<std::int32_t>(
      std::min<std::int64_t>(check.height, std::int64_t{check.frame.top} + check.frame.rows));
  return check;
}

PictureCheck Metafile(PictureFormat format, const MetafileCheck& metafile) {
  PictureCheck check;
  // A refused metafile keeps format kNone; a taken one carries only its HIMETRIC size and work,
  // its pixel fields staying 0.
  if (!metafile.taken) return check;
  check.format = format;
  check.himetric_width = metafile.himetric_width;
  check.himetric_height = metafile.himetric_height;
  check.work = metafile.work;
  return check;
}

// A bitmap file whose data fill every row it announces.
PictureCheck Bmp(const std::uint8_t* data, std::size_t size) {
  const BmpFileFacts facts = BmpFileCheck(data, size);
  PictureCheck check;
  // A bitmap whose data fill fewer rows than its height is refused outright.
  if (!facts.readable || facts.fillable_rows != facts.height) return check;
  check.format = PictureFormat::kBmp;
  check.width = static_cast<std::int32_t>(facts.width);
  check.height = check.rows = static_cast<std::int32_t>(facts.height);
  return check;
}

// A JPEG within the limits whose data can hold its frame.
PictureCheck Jpeg(const std::uint8_t* data, std::size_t size) {
  const JpegFacts facts = JpegFileCheck(data, size);
  PictureCheck check;
  if (!facts.within_limits || !facts.data_hold_the_frame) return check;
  check.format = PictureFormat::kJpeg;
  check.width = static_cast<std::int32_t>(facts.width);
  check.height = check.rows = static_cast<std::int32_t>(facts.height);
  return check;
}

PictureCheck Icon(const std::uint8_t* data, std::size_t size) {
  PictureCheck check;
  // Both checks must pass; width, height and rows stay 0.
  if (IconWithinLimits(data, size) && IconEntriesWithinFile(data, size)) {
    check.format = PictureFormat::kIco;
  }
  return check;
}

}  // namespace

PictureCheck CheckPictureFile(const std::uint8_t* data, std::size_t size) {
  // A null pointer is refused before any signature test reads it.
  if (data == nullptr) return {};
  if (IsGif(data, size)) return Gif(data, size);
  if (StartsWith(data, size, "BM", 2)) return Bmp(data, size);
  // The lengths are passed explicitly because these literals contain zero bytes.
  if (StartsWith(data, size, "\0\0\1\0", 4)) return Icon(data, size);
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return Jpeg(data, size);
  if (IsPlaceableWmf(data, size)) return Metafile(PictureFormat::kWmf, CheckWmf(data, size));
  if (IsEmf(data, size)) return Metafile(PictureFormat::kEmf, CheckEmf(data, size));
  // Any other file, a PNG among them, comes back with format kNone.
  return {};
}

}  // namespace mirelight::platform

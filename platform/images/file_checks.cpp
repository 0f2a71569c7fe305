#include "platform/images/file_checks.h"

#include <algorithm>
#include <cstring>

#include "platform/image_store.h"

namespace mirelight::platform {
namespace {

std::uint32_t Be16(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 8 | p[1];
}
std::uint32_t Le16(const std::uint8_t* p) {
  return p[0] | std::uint32_t{p[1]} << 8;
}
std::uint32_t Le32(const std::uint8_t* p) {
  return Le16(p) | Le16(p + 2) << 16;
}
std::uint32_t Be32(const std::uint8_t* p) {
  return Be16(p) << 16 | Be16(p + 2);
}
std::int16_t LeSigned16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(Le16(p));
}
std::int32_t LeSigned32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(Le32(p));
}

bool StartsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t n) {
  return size >= n && std::memcmp(data, magic, n) == 0;
}

// Start-of-frame markers: C0 to CF but DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameMarker(std::uint8_t code) {
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Bytes of the coefficients of a whole frame: per component its blocks,
// padded to whole MCUs, 64 coefficients of 2 bytes each. -1 for a frame
// segment the decoder refuses.
std::int64_t CoefficientBytes(const std::uint8_t* frame, std::size_t length) {
  if (length < 6) return -1;
  const std::int64_t height = Be16(frame + 1), width = Be16(frame + 3);
  const std::uint32_t count = frame[5];
  if (count == 0 || length < 6 + 3 * std::size_t{count}) return -1;
  std::int64_t h_max = 1, v_max = 1;
  for (std::uint32_t c = 0; c < count; ++c) {
    const std::uint8_t sampling = frame[6 + 3 * c + 1];
    h_max = std::max<std::int64_t>(h_max, sampling >> 4);
    v_max = std::max<std::int64_t>(v_max, sampling & 15);
  }
  std::int64_t bytes = 0;
  for (std::uint32_t c = 0; c < count; ++c) {
    const std::uint8_t sampling = frame[6 + 3 * c + 1];
    const std::int64_t h = std::max(sampling >> 4, 1), v = std::max(sampling & 15, 1);
    const auto blocks = [](std::int64_t side, std::int64_t factor, std::int64_t max) {
      const std::int64_t samples = (side * factor + max - 1) / max;
      const std::int64_t count = (samples + 7) / 8;
      return (count + factor - 1) / factor * factor;
    };
    bytes += blocks(width, h, h_max) * blocks(height, v, v_max) * 128;
  }
  return bytes;
}

// Past the sub-blocks that start at `i` (each a length byte and that many
// bytes, ended by an empty one); `size` when they run past the end.
std::size_t SkipSubBlocks(const std::uint8_t* data, std::size_t size, std::size_t i) {
  while (i < size) {
    const std::size_t length = data[i];
    if (length >= size - i) return size;
    i += 1 + length;
    if (length == 0) return i;
  }
  return size;
}

// Past a colour table announced in `flags` (bit 7 set, 2^(n+1) entries of 3
// bytes for n in the low three bits).
std::size_t SkipColourTable(std::uint8_t flags, std::size_t i) {
  return (flags & 0x80) != 0 ? i + (std::size_t{3} << ((flags & 7) + 1)) : i;
}

// The announced parts of a bitmap file that a decoder allocates before it
// reads them (info header, palette, the gap up to the pixels) lie within the
// file, and its size fits the store.
bool BmpWithinLimits(const std::uint8_t* data, std::size_t size) {
  if (size < 26 || Le32(data + 14) > size - 14 || Le32(data + 10) > size) return false;
  if (Le32(data + 14) >= 40 && (size < 50 || Le32(data + 46) > size / 4)) return false;
  std::int64_t width = 0, height = 0;
  if (Le32(data + 14) == 12) {  // OS/2 core header: 16-bit sides
    width = Le16(data + 18);
    height = Le16(data + 20);
  } else {
    width = LeSigned32(data + 18);
    height = LeSigned32(data + 22);
    if (height < 0) height = -height;
  }
  return ImageSizeAllowed(width, height);
}

// Placeable metafile header: key, handle, bounding box, units per inch,
// reserved, checksum (XOR of the ten words before it), then the metafile
// header: type 1 or 2, 9 words long, a total size and largest record within
// the file. Renderers allocate the largest record as announced and trust the
// records' lengths and point counts, which are walked here.
bool PlaceableWmfWithinLimits(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kPlaceableHeader = 22, kMetafileHeader = 18;
  if (size < kPlaceableHeader + kMetafileHeader || Le32(data) != 0x9AC6CDD7u) return false;
  std::uint32_t checksum = 0;
  for (int i = 0; i < 10; ++i) checksum ^= Le16(data + 2 * i);
  if (checksum != Le16(data + 20)) return false;
  const std::uint8_t* meta = data + kPlaceableHeader;
  const std::uint64_t available_words = (size - kPlaceableHeader) / 2;
  if ((Le16(meta) != 1 && Le16(meta) != 2) || Le16(meta + 2) != 9 ||
      Le32(meta + 6) > available_words || Le32(meta + 12) > available_words ||
      !WmfRecordsWithinLimits(meta, size - kPlaceableHeader)) {
    return false;
  }
  std::int32_t width = 0, height = 0;
  PlaceableWmfHimetricSize(data, &width, &height);
  return width > 0 && height > 0;
}

// Enhanced metafile header record: type 1, its size, bounds, frame (HIMETRIC),
// the signature " EMF", version, total bytes, record count.
bool EmfWithinLimits(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 88;
  if (size < kHeader || Le32(data) != 1 || Le32(data + 40) != 0x464D4520u) return false;
  if (Le32(data + 48) > size || Le32(data + 52) > kMaxEmfRecords) return false;
  const std::int64_t frame_width = std::int64_t{LeSigned32(data + 32)} - LeSigned32(data + 24);
  const std::int64_t frame_height = std::int64_t{LeSigned32(data + 36)} - LeSigned32(data + 28);
  if (frame_width == 0 || frame_height == 0) return false;
  return EmfRecordsWithinLimits(data, size);
}

// HIMETRIC from a metafile's own units: length * 2540 / units_per_inch,
// rounded to nearest. 0 when it does not fit.
std::int32_t HimetricFromUnits(std::int64_t length, std::int64_t units_per_inch) {
  if (length < 0) length = -length;
  if (units_per_inch <= 0) return 0;
  const std::int64_t himetric = (length * 2540 + units_per_inch / 2) / units_per_inch;
  return himetric > INT32_MAX ? 0 : static_cast<std::int32_t>(himetric);
}

}  // namespace

int MaxJpegScans(std::int64_t width, std::int64_t height) {
  const std::int64_t pixels = std::max<std::int64_t>(1, width) * std::max<std::int64_t>(1, height);
  return static_cast<int>(
      std::clamp<std::int64_t>(kJpegScanBudget / pixels, kFewestJpegScansAllowed, kMostJpegScans));
}

bool JpegWithinLimits(const std::uint8_t* data, std::size_t size) {
  int scans = 0;
  int max_scans = kMostJpegScans;
  std::int64_t coefficient_bytes = 0;
  bool progressive = false;
  std::size_t i = 2;  // after the start-of-image marker
  while (i + 1 < size) {
    if (data[i] != 0xFF || data[i + 1] == 0xFF) {
      ++i;  // entropy-coded data, a fill byte or a stray byte
      continue;
    }
    const std::uint8_t code = data[i + 1];
    i += 2;
    // A stuffed zero, TEM and the restart markers have no segment.
    if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;
    if (code == 0xD8 || code == 0xD9) break;  // a second start of image is an error
    if (size - i < 2) break;
    const std::size_t length = Be16(data + i);
    if (length < 2) break;
    if (code == 0xDA && ++scans > max_scans) return false;
    if (IsFrameMarker(code) && coefficient_bytes == 0) {
      if (size - i < length) break;
      const std::uint8_t* frame = data + i + 2;
      if (length >= 7) {
        if (!ImageSizeAllowed(Be16(frame + 3), Be16(frame + 1))) return false;
        max_scans = MaxJpegScans(Be16(frame + 3), Be16(frame + 1));
      }
      coefficient_bytes = CoefficientBytes(frame, length - 2);
      if (coefficient_bytes < 0) break;
      progressive = code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
    }
    if (size - i < length) break;
    i += length;
  }
  return !((progressive || scans > 1) && coefficient_bytes > kMaxJpegCoefficientBytes);
}

bool IconWithinLimits(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kDirectory = 6, kEntry = 16;
  constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size < kDirectory) return true;
  const std::size_t count = Le16(data + 4);
  for (std::size_t e = 0; e < count && kDirectory + kEntry * (e + 1) <= size; ++e) {
    const std::size_t offset = Le32(data + kDirectory + kEntry * e + 12);
    if (offset >= size || size - offset < 24) continue;
    const std::uint8_t* image = data + offset;
    std::int64_t width = 0, height = 0;
    if (std::equal(kPngSignature, kPngSignature + 8, image)) {
      width = Be32(image + 16);
      height = Be32(image + 20);
    } else if (Le32(image) == 12) {  // OS/2 core header
      width = Le16(image + 4);
      height = Le16(image + 6) / 2;
    } else {
      // The height counts the colour rows and the mask rows.
      width = static_cast<std::int32_t>(Le32(image + 4));
      height = static_cast<std::int32_t>(Le32(image + 8)) / 2;
    }
    width = width < 0 ? -width : width;
    height = height < 0 ? -height : height;
    if (width != 0 && height != 0 && !ImageSizeAllowed(width, height)) return false;
  }
  return true;
}

std::size_t GifFirstImageLength(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeaderAndScreen = 13;
  if (size < kHeaderAndScreen) return size;
  std::size_t i = SkipColourTable(data[10], kHeaderAndScreen);
  while (i < size) {
    const std::uint8_t block = data[i++];
    if (block == 0x21) {  // extension: a label, then sub-blocks
      if (i >= size) return size;
      i = SkipSubBlocks(data, size, i + 1);
    } else if (block == 0x2C) {  // image: descriptor, colour table, code size, data
      constexpr std::size_t kDescriptor = 9;
      if (size - i < kDescriptor) return size;
      i = SkipColourTable(data[i + 8], i + kDescriptor) + 1;
      return i >= size ? size : SkipSubBlocks(data, size, i);
    } else {
      return i - 1;  // the trailer, or a byte that no reader goes past
    }
  }
  return size;
}

bool WmfRecordsWithinLimits(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 18, kRecordHeader = 6;
  std::size_t i = kHeader;
  for (std::int64_t records = 1; records <= kMaxWmfRecords; ++records) {
    if (size < i || size - i < kRecordHeader) return false;
    const std::uint64_t words = Le32(data + i);
    const std::uint32_t function = Le16(data + i + 4);
    if (words < 3 || words > (size - i) / 2) return false;
    if (function == 0) return true;  // end of file
    const std::uint8_t* parameters = data + i + kRecordHeader;
    const std::uint64_t room = words * 2 - kRecordHeader;
    if (function == 0x0324 || function == 0x0325) {  // polygon, polyline
      if (room < 2 || std::uint64_t{Le16(parameters)} * 4 > room - 2) return false;
    } else if (function == 0x0538) {  // polypolygon: counts, then all the points
      if (room < 2) return false;
      const std::uint64_t polygons = Le16(parameters);
      if (polygons * 2 > room - 2) return false;
      std::uint64_t points = 0;
      for (std::uint64_t p = 0; p < polygons; ++p) points += Le16(parameters + 2 + 2 * p);
      if (points * 4 > room - 2 - polygons * 2) return false;
    }
    i += words * 2;
  }
  return false;
}

bool EmfRecordsWithinLimits(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint32_t kEndOfFile = 14;
  std::size_t i = 0;
  for (std::int64_t records = 1; records <= kMaxEmfRecords; ++records) {
    if (size < i || size - i < 8) return false;
    const std::uint32_t type = Le32(data + i);
    const std::uint64_t length = Le32(data + i + 4);
    if (length < 8 || length % 4 != 0 || length > size - i) return false;
    if (type == kEndOfFile) return true;
    // Poly-records: bounds (16 bytes), then the point count and the points
    // (8 bytes each, 4 in the 16-bit forms); the multi-poly forms put the
    // number of polys and the counts of each before the points.
    const std::uint8_t* record = data + i;
    std::uint64_t point_size = 0;
    bool multi = false;
    if (type >= 2 && type <= 6) {
      point_size = 8;
    } else if (type >= 85 && type <= 89) {
      point_size = 4;
    } else if (type == 7 || type == 8) {
      point_size = 8;
      multi = true;
    } else if (type == 90 || type == 91) {
      point_size = 4;
      multi = true;
    }
    if (point_size != 0) {
      if (!multi) {
        if (length < 28 || Le32(record + 24) * point_size > length - 28) return false;
      } else {
        if (length < 32) return false;
        const std::uint64_t polys = Le32(record + 24), points = Le32(record + 28);
        if (polys * 4 > length - 32) return false;
        std::uint64_t counted = 0;
        for (std::uint64_t p = 0; p < polys; ++p) counted += Le32(record + 32 + 4 * p);
        if (counted != points || points * point_size > length - 32 - polys * 4) return false;
      }
    }
    i += length;
  }
  return false;
}

PictureFormat CheckPictureFile(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr) return PictureFormat::kNone;
  if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) {
    return size >= 10 && ImageSizeAllowed(Le16(data + 6), Le16(data + 8)) ? PictureFormat::kGif
                                                                          : PictureFormat::kNone;
  }
  if (StartsWith(data, size, "BM", 2)) {
    return BmpWithinLimits(data, size) ? PictureFormat::kBmp : PictureFormat::kNone;
  }
  if (StartsWith(data, size, "\0\0\1\0", 4)) {
    return IconWithinLimits(data, size) ? PictureFormat::kIco : PictureFormat::kNone;
  }
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) {
    return JpegWithinLimits(data, size) ? PictureFormat::kJpeg : PictureFormat::kNone;
  }
  if (size >= 4 && Le32(data) == 0x9AC6CDD7u) {
    return PlaceableWmfWithinLimits(data, size) ? PictureFormat::kWmf : PictureFormat::kNone;
  }
  if (size >= 4 && Le32(data) == 1) {
    return EmfWithinLimits(data, size) ? PictureFormat::kEmf : PictureFormat::kNone;
  }
  return PictureFormat::kNone;
}

void PlaceableWmfHimetricSize(const std::uint8_t* data, std::int32_t* width, std::int32_t* height) {
  const std::int64_t left = LeSigned16(data + 6), top = LeSigned16(data + 8);
  const std::int64_t right = LeSigned16(data + 10), bottom = LeSigned16(data + 12);
  const std::int64_t inch = Le16(data + 14);
  *width = HimetricFromUnits(right - left, inch);
  *height = HimetricFromUnits(bottom - top, inch);
}

}  // namespace mirelight::platform

/*
 * Checks icon files before anything is decoded: the directory's shape, where each entry's image
 * lies, and what each image's own bitmap or PNG header announces. AnnouncedSize reads either
 * header into IconImageFacts, halving a bitmap's height to its colour rows. The checks then
 * compare those facts with the image store's size limit and with the bytes present. A bitmap must
 * hold its header, masks, palette and colour rows as stored, and a PNG's stored rows must fit its
 * bytes at deflate's greatest inflation.
 */
#include "platform/images/formats/ico_header.h"

#include <cstdlib>

#include "platform/bitmap.h"
#include "platform/images/formats/bmp_header.h"
#include "platform/images/formats/byte_order.h"
#include "platform/images/formats/png_header.h"

namespace mirelight::platform {
namespace {

// The picture an image's own header announces; false when it has none.
bool AnnouncedSize(const std::uint8_t* image, std::size_t bytes, IconImageFacts* facts) {
  if (StartsWithPngSignature(image, bytes)) {
    PngHeader png;
    if (!ReadPngHeader(image, bytes, &png)) return false;
    *facts = {true, png.width, png.height, PngBitsPerPixel(png), PngStoredRowBytes(png)};
    return true;
  }
  DibHeader dib;
  if (!ParseDibHeader(image, bytes, &dib)) return false;
  facts->png = false;
  facts->width = std::abs(dib.width);
  facts->height = dib.height / 2;  // the colour rows, then the mask rows
  facts->depth = dib.bits;
  facts->stored_bytes =
      static_cast<std::uint64_t>(facts->height) * DibStride(facts->width, dib.bits);
  return true;
}

// A PNG image can hold its rows when deflate's greatest compression can.
bool PngHoldsItsRows(const std::uint8_t* image, std::size_t bytes) {
  PngHeader png;
  if (!ReadPngHeader(image, bytes, &png)) return true;  // its decoder refuses it
  return PngStoredRowBytes(png) <= bytes * kDeflateMostInflation;
}

}  // namespace

bool IsIconDirectory(const std::uint8_t* data, std::size_t size) {
  if (size < kIconDirectoryBytes || Le16(data) != 0 || Le16(data + 2) != 1) return false;
  const std::size_t count = Le16(data + 4);
  // Dividing avoids multiplying the count. For example, 38 bytes leave 32 after the directory,
  // which is room for two entries, so a count of 3 fails.
  return count > 0 && (size - kIconDirectoryBytes) / kIconEntryBytes >= count;
}

IconEntry IconEntryAt(const std::uint8_t* data, std::size_t index) {
  // The caller must already know that entry `index` lies within the bytes, because nothing here
  // bounds it.
  const std::uint8_t* entry = data + kIconDirectoryBytes + kIconEntryBytes * index;
  return {Le32(entry + 12), Le32(entry + 8)};
}

bool ReadIconImageFacts(const std::uint8_t* image, std::size_t bytes, IconImageFacts* facts) {
  if (!AnnouncedSize(image, bytes, facts)) return false;
  if (!ImageSizeAllowed(facts->width, facts->height)) return false;
  return facts->png ? PngHoldsItsRows(image, bytes) : IconImageHoldsItsRows(image, bytes);
}

bool IconWithinLimits(const std::uint8_t* data, std::size_t size) {
  // A file too short for a directory is not this check's to refuse.
  if (size < kIconDirectoryBytes) return true;
  const std::size_t count = Le16(data + 4);
  for (std::size_t e = 0; e < count && kIconDirectoryBytes + kIconEntryBytes * (e + 1) <= size;
       ++e) {
    const std::size_t offset = IconEntryAt(data, e).offset;
    // Images outside the bytes, or with fewer than 24 bytes, are skipped rather than refused,
    // since only an announced oversize refuses the file.
    if (offset >= size || size - offset < 24) continue;
    IconImageFacts facts;
    if (!AnnouncedSize(data + offset, size - offset, &facts)) continue;
    // A zero width or height is left to the readers.
    if (facts.width != 0 && facts.height != 0 && !ImageSizeAllowed(facts.width, facts.height)) {
      return false;
    }
  }
  return true;
}

bool IconImageHoldsItsRows(const std::uint8_t* image, std::size_t bytes) {
  if (StartsWithPngSignature(image, bytes)) return PngHoldsItsRows(image, bytes);
  DibHeader h;
  if (bytes < 16 || !ParseDibHeader(image, bytes, &h)) return false;
  // A core header is 12 bytes; any other must be at least 40 and fit within the image's bytes.
  if (!h.core() && (h.size < 40 || h.size > bytes)) return false;
  const std::int64_t width = std::abs(h.width);
  const std::int64_t height = h.height / 2;  // the colour rows, then the mask rows
  if ((h.compression != kDibRgb && h.compression != kDibBitFields) ||
      !ImageSizeAllowed(width, height) || h.bits == 0 || h.bits > 32) {
    // Returning true leaves these cases to the decoders to refuse.
    return true;
  }
  // Core palettes store 3-byte entries and the others store 4.
  const std::uint64_t palette = DibPaletteEntries(h) * (h.core() ? 3 : 4);
  // With a 40-byte header, bit fields add three 4-byte masks after it; larger headers hold them
  // inside.
  const std::uint64_t masks = h.compression == kDibBitFields && h.size == 40 ? 12 : 0;
  const std::uint64_t rows = DibStride(width, h.bits) * static_cast<std::uint64_t>(height);
  // Only the colour rows are required here, and the mask rows are not counted.
  return h.size + masks + palette + rows <= bytes;
}

bool IconEntriesWithinFile(const std::uint8_t* data, std::size_t size) {
  if (!IsIconDirectory(data, size)) return false;
  const std::size_t count = Le16(data + 4);
  for (std::size_t e = 0; e < count; ++e) {
    const IconEntry entry = IconEntryAt(data, e);
    // The offset is checked first so that size - offset cannot underflow. Each image is judged by
    // its entry's own byte count, not by the rest of the file.
    if (entry.offset > size || entry.bytes > size - entry.offset ||
        !IconImageHoldsItsRows(data + entry.offset, entry.bytes)) {
      return false;
    }
  }
  return true;
}

}  // namespace mirelight::platform

// The icon reader: the directory's images by their own headers, the largest
// and deepest first, each read by its format's reader (ReadDib, or the PNG
// decoder of the decoder list).
#include <algorithm>
#include <vector>

#include "platform/images/formats/byte_order.h"
#include "platform/images/formats/decoder.h"
#include "platform/images/formats/ico_header.h"
#include "platform/images/formats/image_readers.h"
#include "platform/images/formats/png_header.h"
#include "platform/images/load_budget.h"

namespace mirelight::platform {

namespace {

// The icon image as a 32-bit bitmap of its colours (alpha left in the top
// byte where the image had one).
std::unique_ptr<Bitmap> ToColourBitmap(std::unique_ptr<Bitmap> image) {
  if (image == nullptr || image->bits_per_pixel == 32) return image;
  auto colour = NewBitmap(image->width, image->height, 32);
  if (colour == nullptr) return nullptr;
  const std::int64_t count = std::int64_t{image->width} * image->height;
  Pixel* pixels = AllocatePixelBuffer(count * 4);
  if (pixels == nullptr) return nullptr;
  ReadBitmapPixels(*image, pixels, count);
  WriteBitmapPixels(pixels, count, *colour);
  FreePixelBuffer(pixels);
  return colour;
}

// A PNG image through the PNG decoder, under the same rules as a PNG file:
// the rows its data hold (none: no image), the load's budget asked as it
// reads.
std::unique_ptr<Bitmap> ReadPngImage(const std::uint8_t* data, std::size_t size) {
  DecodeJob job;
  job.data = data;
  job.size = size;
  if (kPngDecoder.accept(job) != Verdict::kTaken) return nullptr;
  AnnounceLoadPixels(std::int64_t{job.width} * job.height);
  std::unique_ptr<Bitmap> bitmap;
  if (PassFitsInMemory(job.width, job.height, 32)) {
    bitmap = NewBitmap(job.width, job.height, job.bits_per_pixel);
  }
  RowSpan rows;
  if (bitmap != nullptr) rows = kPngDecoder.decode(job, bitmap->bits.get(), bitmap->stride, false);
  kPngDecoder.release(job);
  // The decoder's rows start at the picture's top.
  if (bitmap == nullptr || rows.first != 0 || rows.count <= 0) return nullptr;
  bitmap->height = std::min(rows.count, bitmap->height);
  return ToColourBitmap(std::move(bitmap));
}

struct Candidate {
  IconEntry entry;
  IconImageFacts facts;
};

}  // namespace

std::unique_ptr<Bitmap> ReadIconFile(const std::uint8_t* data, std::size_t size) {
  if (!IsIconDirectory(data, size)) return nullptr;
  std::vector<Candidate> candidates;
  for (std::size_t i = 0, count = Le16(data + 4); i < count; ++i) {
    Candidate c{IconEntryAt(data, i), {}};
    if (c.entry.offset >= size) continue;
    c.entry.bytes = std::min(c.entry.bytes, size - c.entry.offset);
    if (ReadIconImageFacts(data + c.entry.offset, c.entry.bytes, &c.facts)) candidates.push_back(c);
  }
  const auto area = [](const IconImageFacts& f) { return f.width * f.height; };
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const Candidate& a, const Candidate& b) {
                     return area(a.facts) != area(b.facts) ? area(a.facts) > area(b.facts)
                                                           : a.facts.depth > b.facts.depth;
                   });

  // Entries may share their bytes: what the attempts may decode in all is
  // what the file's bytes can hold.
  std::uint64_t budget = size * kDeflateMostInflation;
  for (const Candidate& c : candidates) {
    if (c.facts.stored_bytes > budget) break;
    budget -= c.facts.stored_bytes;
    const std::uint8_t* image = data + c.entry.offset;
    std::unique_ptr<Bitmap> colour = c.facts.png
                                         ? ReadPngImage(image, c.entry.bytes)
                                         : ToColourBitmap(ReadDib(image, c.entry.bytes, -1, true));
    if (colour != nullptr) return colour;
  }
  return nullptr;
}

}  // namespace mirelight::platform

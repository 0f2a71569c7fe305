#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/image_store.h"
#include "platform/images/file_checks.h"
#include "platform/images/image_readers.h"

namespace mirelight::platform {

namespace {

std::uint32_t U16(const std::uint8_t* p) {
  return p[0] | std::uint32_t{p[1]} << 8;
}

std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint32_t U32BigEndian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct MemoryStream {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* stream = static_cast<MemoryStream*>(png_get_io_ptr(png));
  if (length > stream->size - stream->position) png_error(png, "truncated");
  std::memcpy(out, stream->data + stream->position, length);
  stream->position += length;
}

// libpng reports through these; nothing reaches the user.
void PngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// Reads the header and sets the transformations to 8-bit blue, green, red,
// alpha. The only locals are trivially destructible, so the error jump back
// into this frame is safe.
bool ReadPngHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height,
                   int* passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int bit_depth = 0, colour_type = 0;
  png_get_IHDR(png, info, &w, &h, &bit_depth, &colour_type, nullptr, nullptr, nullptr);
  if (!ImageSizeAllowed(w, h)) return false;
  png_set_expand(png);  // palette and low-depth grey to 8 bits, transparency to alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  const int pass_count = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{w} * 4) return false;
  *width = w;
  *height = h;
  *passes = pass_count;
  return true;
}

// Reads every pass into the bitmap's rows; rows past a failure keep what they
// held. Same rule for locals as above.
bool ReadPngRows(png_structp png, int passes, Bitmap* bitmap) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int pass = 0; pass < passes; ++pass) {
    for (std::int32_t y = 0; y < bitmap->height; ++y) {
      const std::int32_t memory_row = bitmap->bottom_up ? bitmap->height - 1 - y : y;
      std::uint8_t* row = bitmap->bits.get() + std::int64_t{memory_row} * bitmap->stride;
      png_read_row(png, row, nullptr);
    }
  }
  png_read_end(png, nullptr);
  return true;
}

std::unique_ptr<Bitmap> ReadPngImage(const std::uint8_t* data, std::size_t size) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (png == nullptr) return nullptr;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  MemoryStream stream{data, size, 0};
  png_set_read_fn(png, &stream, ReadFromMemory);

  std::unique_ptr<Bitmap> bitmap;
  png_uint_32 width = 0, height = 0;
  int passes = 1;
  if (ReadPngHeader(png, info, &width, &height, &passes) &&
      AdmitPicture(width, height, 32) == Admission::kAdmitted) {
    bitmap = NewBitmap(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 32);
    // An icon image that ends early is refused; the next image is tried.
    if (bitmap != nullptr && !ReadPngRows(png, passes, bitmap.get())) bitmap.reset();
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return bitmap;
}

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

// Deflate's greatest compression, 1032 to 1: no PNG inflates to more than
// that many times its bytes.
constexpr std::uint64_t kInflateRatio = 1032;

struct Candidate {
  std::size_t offset = 0;
  std::size_t size = 0;
  bool png = false;
  std::int64_t area = 0;
  std::int64_t depth = 0;
  std::uint64_t row_bytes = 0;  // all its rows as stored, filter bytes included
};

// What an image's own header says of its size and depth (the directory's
// entries are often wrong); false when the header is unreadable.
bool Describe(const std::uint8_t* image, Candidate& c) {
  if (c.size >= 33 && std::memcmp(image, kPngSignature, 8) == 0) {
    c.png = true;
    const std::int64_t width = U32BigEndian(image + 16);
    const std::int64_t height = U32BigEndian(image + 20);
    if (!ImageSizeAllowed(width, height)) return false;
    c.area = width * height;
    const std::int64_t bit_depth = image[24];
    const int colour_type = image[25];
    const std::int64_t channels = colour_type == 2   ? 3
                                  : colour_type == 4 ? 2
                                  : colour_type == 6 ? 4
                                                     : 1;
    c.depth = bit_depth * channels;
    c.row_bytes = static_cast<std::uint64_t>(height) *
                  (1 + (static_cast<std::uint64_t>(width) * c.depth + 7) / 8);
    return c.row_bytes <= c.size * kInflateRatio;
  }
  if (c.size < 16) return false;
  const std::uint32_t header_size = U32(image);
  if (header_size == 12) {
    c.area = std::int64_t{U16(image + 4)} * (U16(image + 6) / 2);
    c.depth = U16(image + 10);
  } else {
    const std::int64_t width = static_cast<std::int32_t>(U32(image + 4));
    const std::int64_t height = static_cast<std::int32_t>(U32(image + 8)) / 2;
    c.area = ImageSizeAllowed(width, height) ? width * height : 0;
    c.depth = U16(image + 14);
  }
  c.row_bytes = static_cast<std::uint64_t>(c.area) * static_cast<std::uint64_t>(c.depth) / 8;
  return c.area > 0 && IconImageHoldsItsRows(image, c.size);
}

}  // namespace

std::unique_ptr<Bitmap> ReadIconFile(const std::uint8_t* data, std::size_t size) {
  if (size < 6 || U16(data) != 0 || U16(data + 2) != 1) return nullptr;
  const std::size_t count = U16(data + 4);
  if (count == 0 || 6 + 16 * count > size) return nullptr;

  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = data + 6 + 16 * i;
    Candidate c;
    c.offset = U32(entry + 12);
    c.size = U32(entry + 8);
    if (c.offset >= size) continue;
    c.size = std::min(c.size, size - c.offset);
    if (Describe(data + c.offset, c)) candidates.push_back(c);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) {
                     return a.area != b.area ? a.area > b.area : a.depth > b.depth;
                   });

  // Entries may share their bytes: what the attempts may decode in all is
  // what the file's bytes can hold.
  std::uint64_t budget = size * kInflateRatio;
  for (const Candidate& c : candidates) {
    if (c.row_bytes > budget) break;
    budget -= c.row_bytes;
    const std::uint8_t* image = data + c.offset;
    std::unique_ptr<Bitmap> colour =
        c.png ? ReadPngImage(image, c.size) : ToColourBitmap(ReadDib(image, c.size, -1, true));
    if (colour != nullptr) return colour;
  }
  return nullptr;
}

}  // namespace mirelight::platform

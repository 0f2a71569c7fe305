/*
 * Builds bitmaps for the image store. It checks a size and a depth, works out the row stride
 * padded to 4 bytes, and fills in the depth's default palette or channel masks. It takes the pixel
 * storage from the program heap, and BitmapBitsDeleter returns the storage there.
 */
#include "platform/bitmap.h"

#include "platform/images/load_gate.h"
#include "processing/block_keeper.h"

namespace mirelight::platform {

namespace {

// `bytes` zero bytes of bitmap storage from the program heap, or null.
std::uint8_t* AllocateBits(std::size_t bytes) {
  return static_cast<std::uint8_t*>(ProgramHeap().Allocate(bytes));
}

bool SupportedDepth(std::int32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

void SetDefaultFormat(Bitmap& bitmap) {
  // Sets the format a new bitmap starts with; 24-bit bitmaps get nothing here.
  switch (bitmap.bits_per_pixel) {
    case 1:
      bitmap.palette[0] = 0x000000;
      bitmap.palette[1] = 0xFFFFFF;
      bitmap.palette_size = 2;
      break;
    case 4: {
      static constexpr std::uint32_t kStandard16[16] = {
          0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
          0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
      for (int i = 0; i < 16; ++i) bitmap.palette[i] = kStandard16[i];
      bitmap.palette_size = 16;
      break;
    }
    case 8: {
      // A 6 x 6 x 6 colour cube with levels 0, 51, ..., 255 fills 216 entries, and the 40 greys
      // below bring the table to 256.
      int i = 0;
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
          for (int b = 0; b < 6; ++b)
            bitmap.palette[i++] = static_cast<std::uint32_t>(r * 51 << 16 | g * 51 << 8 | b * 51);
      // Greys between the cube's own levels.
      for (int k = 0; k < 40; ++k) {
        // Example: k = 0 gives 6 and k = 39 gives 248.
        std::uint32_t level = static_cast<std::uint32_t>((k + 1) * 255 / 41);
        bitmap.palette[i++] = level << 16 | level << 8 | level;
      }
      bitmap.palette_size = 256;
      break;
    }
    case 16:
      bitmap.red_mask = 0x7C00;
      bitmap.green_mask = 0x03E0;
      bitmap.blue_mask = 0x001F;
      break;
    case 32:
      bitmap.red_mask = 0xFF0000;
      bitmap.green_mask = 0x00FF00;
      bitmap.blue_mask = 0x0000FF;
      break;
    default:
      break;
  }
}

}  // namespace

void BitmapBitsDeleter::operator()(std::uint8_t* bits) const noexcept {
  ProgramHeap().Free(bits);
}

std::int64_t BitmapStride(std::int32_t width, std::int32_t bits_per_pixel) {
  if (width < 1 || width > kMaxImageSide || !SupportedDepth(bits_per_pixel)) return 0;
  // Bits per row are rounded up to a multiple of 32 and expressed in bytes. Example: 3 pixels at
  // 24 bits take 12 bytes, and 5 pixels at 1 bit take 4.
  return (std::int64_t{width} * bits_per_pixel + 31) / 32 * 4;
}

bool ImageSizeAllowed(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return false;
  // Keeps a 4-byte-per-pixel buffer of the whole image under 2^31 bytes.
  return width * height * 4 < (std::int64_t{1} << 31);
}

std::unique_ptr<Bitmap> NewBitmap(std::int32_t width, std::int32_t height,
                                  std::int32_t bits_per_pixel) {
  if (!ImageSizeAllowed(width, height) || !SupportedDepth(bits_per_pixel)) return nullptr;
  std::int64_t stride = BitmapStride(width, bits_per_pixel);
  auto bitmap = std::make_unique<Bitmap>();
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bits_per_pixel = bits_per_pixel;
  // The stride fits in 32 bits: with the size allowed, a 32-bit row, the widest, is under 2^31
  // bytes.
  bitmap->stride = static_cast<std::int32_t>(stride);
  SetDefaultFormat(*bitmap);
  bitmap->bits.reset(
      AllocateBits(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height)));
  if (bitmap->bits == nullptr) {
    // Tells the load gate that memory was refused; the half-built bitmap is freed on return.
    NoteLoadMemoryRefused();
    return nullptr;
  }
  return bitmap;
}

}  // namespace mirelight::platform

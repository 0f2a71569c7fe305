/*
 * Keeps a fixed array of kImageSlots slots, each owning at most one Bitmap together with its
 * recorded width, height and depth. Every entry point maps a number to its slot through Slot,
 * which answers null outside 0..kImageSlots-1. The queries see a slot only while it holds a
 * bitmap, and answer 0 or null otherwise. Storing and creating free the slot first, so a refused
 * bitmap leaves the slot empty and the old image is gone. The array is one global with no locking.
 */
#include "platform/image_store.h"

#include <array>
#include <utility>

#include "processing/block_keeper.h"

namespace mirelight::platform {

namespace {

struct ImageSlot {
  std::unique_ptr<Bitmap> bitmap;
  // Width and height are kept in 16 bits, and depth in 8; depth is the recorded depth, which may
  // differ from the bitmap's bits_per_pixel.
  std::int16_t width = 0;
  std::int16_t height = 0;
  std::int8_t depth = 0;
};

std::array<ImageSlot, kImageSlots> g_images;

ImageSlot* Slot(std::int32_t number) {
  if (number < 0 || number >= kImageSlots) return nullptr;
  return &g_images[static_cast<std::size_t>(number)];
}

// Null both for a number out of range and for an empty slot.
const ImageSlot* Filled(std::int32_t number) {
  const ImageSlot* slot = Slot(number);
  return slot != nullptr && slot->bitmap != nullptr ? slot : nullptr;
}

// Checks the fields a stored bitmap is later read by, so a bitmap that fails any check is refused
// whole.
bool ValidBitmap(const Bitmap& bitmap) {
  if (!ImageSizeAllowed(bitmap.width, bitmap.height)) return false;
  // 0 for a depth the store does not hold.
  const std::int64_t min_stride = BitmapStride(bitmap.width, bitmap.bits_per_pixel);
  // A row's stride must be at least BitmapStride's figure and a multiple of 4; a depth
  // BitmapStride does not hold fails here through its 0.
  if (min_stride == 0 || bitmap.stride < min_stride || bitmap.stride % 4 != 0) return false;
  // The palette holds at most 256 entries.
  if (bitmap.palette_size < 0 || bitmap.palette_size > 256) return false;
  return bitmap.bits != nullptr;
}

}  // namespace

bool ImageExists(std::int32_t number) {
  return Filled(number) != nullptr;
}

std::int32_t ImageWidth(std::int32_t number) {
  const ImageSlot* slot = Filled(number);
  return slot != nullptr ? slot->width : 0;
}

std::int32_t ImageHeight(std::int32_t number) {
  const ImageSlot* slot = Filled(number);
  return slot != nullptr ? slot->height : 0;
}

std::int32_t ImageDepth(std::int32_t number) {
  const ImageSlot* slot = Filled(number);
  return slot != nullptr ? slot->depth : 0;
}

ImageHandle ImageBitmap(std::int32_t number) {
  const ImageSlot* slot = Filled(number);
  return slot != nullptr ? slot->bitmap.get() : nullptr;
}

ImageHandle CreateImage(std::int32_t number, std::int32_t width, std::int32_t height,
                        std::int32_t depth) {
  // Freed before the range check, so a failed creation still leaves a valid slot empty.
  FreeImage(number);
  if (Slot(number) == nullptr) return nullptr;
  return StoreImage(number, NewBitmap(width, height, depth));
}

ImageHandle StoreImage(std::int32_t number, std::unique_ptr<Bitmap> bitmap,
                       std::int32_t recorded_depth) {
  FreeImage(number);
  ImageSlot* slot = Slot(number);
  if (slot == nullptr || bitmap == nullptr || !ValidBitmap(*bitmap)) return nullptr;
  // A recorded_depth of 0 means the bitmap's own bits_per_pixel.
  std::int32_t depth = recorded_depth != 0 ? recorded_depth : bitmap->bits_per_pixel;
  // The recorded values are the store's 16- and 8-bit fields.
  slot->width = static_cast<std::int16_t>(bitmap->width);
  slot->height = static_cast<std::int16_t>(bitmap->height);
  slot->depth = static_cast<std::int8_t>(depth);
  // The recorded fields are copied out before the move, which leaves `bitmap` null.
  slot->bitmap = std::move(bitmap);
  return slot->bitmap.get();
}

void FreeImage(std::int32_t number) {
  ImageSlot* slot = Slot(number);
  // Assigning an empty slot destroys the bitmap it owned.
  if (slot != nullptr) *slot = ImageSlot{};
}

void FreeAllImages() {
  for (ImageSlot& slot : g_images) slot = ImageSlot{};
  // The program heap is released only after every slot has dropped its bitmap.
  ProgramHeap().ReleaseAll();
}

}  // namespace mirelight::platform

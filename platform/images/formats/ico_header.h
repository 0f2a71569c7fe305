// The rules of icon files, for the icon reader (image_readers.h) and the
// picture readers' check of an icon before the system decodes it: the
// directory, what each image's own header announces, and whether its bytes
// can hold it. An image is a device-independent bitmap (bmp_header.h) whose
// height counts its colour rows and as many mask rows, or a PNG file
// (png_header.h).
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelight::platform {

// The directory: reserved 0, type 1 (icon), the number of entries; then an
// entry of 16 bytes for each image (its width, height, colours, reserved,
// planes, depth, then its bytes and its offset in the file).
inline constexpr std::size_t kIconDirectoryBytes = 6;
inline constexpr std::size_t kIconEntryBytes = 16;

// Whether the file starts like an icon: reserved 0, type 1, at least one
// entry, and the whole directory within the bytes.
bool IsIconDirectory(const std::uint8_t* data, std::size_t size);

// Where entry `index` of a directory within the bytes says its image lies.
struct IconEntry {
  std::size_t offset = 0;
  std::size_t bytes = 0;
};
IconEntry IconEntryAt(const std::uint8_t* data, std::size_t index);

// What an icon image's own header says (the directory's fields are often
// wrong), and what decoding it costs.
struct IconImageFacts {
  bool png = false;
  std::int64_t width = 0;
  std::int64_t height = 0;  // its colour rows
  std::int64_t depth = 0;   // bits per pixel as stored
  // The bytes its rows take as stored (a PNG's inflated, filter bytes
  // included): the work of decoding it.
  std::uint64_t stored_bytes = 0;
};

// The facts of the image of `bytes` bytes at `image`: false when its header
// is unreadable, it announces a size the image store cannot hold, or it
// announces rows that its bytes cannot hold (IconImageHoldsItsRows).
bool ReadIconImageFacts(const std::uint8_t* image, std::size_t bytes, IconImageFacts* facts);

// False when an image of an icon file (type 1) that lies within the bytes
// announces, in its own bitmap or PNG header, a size the image store cannot
// hold, whichever image a reader would pick.
bool IconWithinLimits(const std::uint8_t* data, std::size_t size);

// True unless an icon image of `bytes` bytes announces more colour rows than
// it can hold: a bitmap uncompressed or with bit fields, as stored; a PNG at
// deflate's greatest compression (kDeflateMostInflation). Other compressions
// are their decoders' to refuse, and so are sizes and depths that no reader
// takes.
bool IconImageHoldsItsRows(const std::uint8_t* image, std::size_t bytes);

// False unless an icon file's directory holds at least one entry and lies
// within the bytes, every entry's image lies within them, and every image
// holds the colour rows its header announces (IconImageHoldsItsRows).
// Readers walk the directory and allocate an image for its header before
// they find the pixels missing.
bool IconEntriesWithinFile(const std::uint8_t* data, std::size_t size);

}  // namespace mirelight::platform

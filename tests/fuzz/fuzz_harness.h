// The shared harness of the libFuzzer targets: one call per route a file
// takes, each run under a load budget as the file loader runs it. The fuzz
// build lowers the store's size limit (kMaxImageSide, bitmap.h), so that no
// input may legitimately cost much; what takes long or much memory then is a
// finding. The targets are one line each over these calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/images/formats/decoder.h"

namespace mirelight::fuzzing {

// Runs `decoder` of the table over the input as the file loader does: its
// acceptance test, then, for a file it takes of a size the store holds, the
// bitmap, the decode step and the release step; the decoded rows are read
// back as pixel words.
int FuzzDecoder(const platform::ImageDecoder& decoder, const std::uint8_t* data, std::size_t size);

// The bitmap file reader and the icon reader, each over the whole input.
int FuzzBitmapReader(const std::uint8_t* data, std::size_t size);
int FuzzIconReader(const std::uint8_t* data, std::size_t size);

// The picture fallback over the input at 96 dots per inch, the picture read
// back: the system picture reader (GIF, metafiles) behind its checks.
int FuzzPictureFallback(const std::uint8_t* data, std::size_t size);

// The checks of a picture file alone, and the drawing work of a metafile
// they take on a canvas of 1024 x 768.
int FuzzPictureCheck(const std::uint8_t* data, std::size_t size);

}  // namespace mirelight::fuzzing

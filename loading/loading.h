// How a file name becomes the source image (image 0 of the image store).
//
// All three run on the main thread, between passes. None of them shows
// anything to the user.
#pragma once

#include <cstdint>

#include "platform/image_store.h"

namespace mirelight {

// 1 when something (a file or a directory) exists under `path`, else 0.
int FileExists(const char* path);

// Loads `path` into image 0: first the image store's file loader, then, when
// that left image 0 empty, LoadPictureFallback, both over one read of the
// file. A file that the loader refused for a limit (the JPEG scan limit, a
// size the store cannot hold, ...) or for memory, or whose decoder found no
// row of real data in it, is not given to the fallback. Afterwards image 0
// holds the source image (kLoaded) or nothing; kNoMemory tells that a
// route's gate refused the picture because its pass would need more memory
// than the process may take now (see SetPassMemoryModel), or that its image
// could not be had.
platform::LoadOutcome LoadSourceImage(const char* path);

// Decodes the whole file from memory with the picture reader (GIF, BMP, ICO,
// JPEG, WMF, and EMF on Win32), converts its natural size at the display's logical
// resolution and draws it upright into a new 24-bit image under `number`
// (none when the file loader's gate refuses it, see AdmitPicture).
// Returns the new image's handle, or null when none was created.
platform::ImageHandle LoadPictureFallback(std::int32_t number, const char* path);

}  // namespace mirelight

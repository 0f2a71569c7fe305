// The resolution seam and the in-memory form of LoadPictureFallback
// (loading.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/image_store.h"

namespace mirelight {

// LoadPictureFallback at a given logical resolution per axis (LoadPictureFallback
// itself passes the display's).
platform::ImageHandle LoadPictureFallbackAt(std::int32_t number, const char* path,
                                            std::int32_t x_dpi, std::int32_t y_dpi);

// LoadPictureFallbackAt over a whole file already in memory. The picture
// reader applies the file loader's limits to every format it shares with it,
// and the picture passes the file loader's gate (AdmitPicture) as a 24-bit
// image.
platform::ImageHandle LoadPictureBytesAt(std::int32_t number, const std::uint8_t* data,
                                         std::size_t size, std::int32_t x_dpi, std::int32_t y_dpi);

// LoadPictureBytesAt, telling how it went: kLoaded with the image under the
// number; kNoMemory when the gate refused the picture for memory or its
// image could not be had; kNotLoaded otherwise.
platform::LoadOutcome LoadPictureOutcomeAt(std::int32_t number, const std::uint8_t* data,
                                           std::size_t size, std::int32_t x_dpi,
                                           std::int32_t y_dpi);

// The display's logical resolution per axis, 96 for an axis it does not give.
void DisplayResolution(std::int32_t* x_dpi, std::int32_t* y_dpi);

}  // namespace mirelight

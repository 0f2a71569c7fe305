// The display list: what the program needs to know about the screen.
//
// Both calls may be made from any thread. Before the desktop layer is started
// (or when no display can be opened) they answer as for "no display".
#pragma once

#include <cstdint>

namespace mirelight::platform {

// Size of the primary display in screen (device) pixels, read once when the
// desktop layer starts. Returns false, and sets both to 0, when unknown.
bool PrimaryDisplaySize(std::int32_t* width, std::int32_t* height);

// Logical resolution of the display in dots per inch, per axis; 96 on each
// axis when there is no display.
void DisplayLogicalResolution(std::int32_t* x_dpi, std::int32_t* y_dpi);

}  // namespace mirelight::platform

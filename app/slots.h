// The numbers of the platform objects a pass uses: images of the image store,
// windows of the desktop layer and the controls within them.
#pragma once

#include <cstdint>

namespace mirelight {

// The decoded picture, from loading until the difference stage has run.
inline constexpr std::int32_t kSourceImage = 0;
// The revealed image, from the difference stage until its viewer is closed.
inline constexpr std::int32_t kRevealedImage = 1;

// The viewer, with the revealed image in one control.
inline constexpr std::int32_t kViewerWindow = 2;
inline constexpr std::int32_t kViewerImageControl = 2;

// The progress window of the period search, with its bar and label.
inline constexpr std::int32_t kProgressWindow = 3;
inline constexpr std::int32_t kProgressBar = 0;
inline constexpr std::int32_t kProgressLabel = 1;

}  // namespace mirelight

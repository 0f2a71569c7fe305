// How a text label's box fits its line, the same on every system: a label
// whose line is taller than its box grows upward.
//
// Threads: any; no state.
#pragma once

#include <cstdint>
#include <optional>

namespace mirelight::platform {

// The top edge for a label box that runs from `top` down to `bottom` (client
// coordinates, growing downward) and holds a line `needed` high: raised until
// the line fits, keeping the bottom edge, but not above the client area's
// top (0). Nothing when the box is high enough already.
std::optional<std::int32_t> LabelTopToFit(std::int32_t top, std::int32_t bottom,
                                          std::int32_t needed);

}  // namespace mirelight::platform

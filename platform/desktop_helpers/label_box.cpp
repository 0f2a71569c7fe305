/*
 * Raises a label box's top until its line fits, never above 0: top 40, bottom 50, needed 20 gives
 * 30.
 */
#include "platform/desktop_helpers/label_box.h"

#include <algorithm>

namespace mirelight::platform {

std::optional<std::int32_t> LabelTopToFit(std::int32_t top, std::int32_t bottom,
                                          std::int32_t needed) {
  if (needed <= bottom - top) return std::nullopt;
  return std::max(0, bottom - needed);
}

}  // namespace mirelight::platform

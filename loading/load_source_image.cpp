#include "loading/loading.h"
#include "loading/picture_fallback.h"
#include "platform/files.h"

namespace mirelight {

platform::LoadOutcome LoadSourceImage(const char* path) {
  // One read of the file; both routes work on these bytes.
  const platform::FileBytes file = platform::ReadFileBytes(path);
  const platform::LoadOutcome outcome = platform::LoadImageBytes(0, file.data.get(), file.size);
  // A file refused for a limit or for memory is not decoded again, nor one
  // whose decoder found no real data in it.
  if (outcome != platform::LoadOutcome::kNotLoaded || platform::ImageExists(0)) return outcome;
  std::int32_t x_dpi = 96, y_dpi = 96;
  DisplayResolution(&x_dpi, &y_dpi);
  return LoadPictureOutcomeAt(0, file.data.get(), file.size, x_dpi, y_dpi);
}

}  // namespace mirelight

#include "loading/loading.h"

namespace mirelight {

void LoadSourceImage(const char* path) {
  platform::LoadImageFile(0, path);
  if (!platform::ImageExists(0)) LoadPictureFallback(0, path);
}

}  // namespace mirelight

#include "app/shared_values.h"
#include "app/stages.h"
#include "platform/image_store.h"
#include "platform/threads.h"

namespace mirelight {

std::int32_t AnalysisStage(std::int32_t) {
  SharedValues& values = ProgramValues();
  values.StatusText = kAnalyzingText;
  if (!platform::ImageExists(0)) return 0;

  const std::int32_t width = platform::ImageWidth(0);
  const std::int32_t height = platform::ImageHeight(0);
  Pixel* buffer = AllocatePixelBuffer(PixelBufferBytes(width, height));
  if (buffer == nullptr) return 0;
  platform::GetImagePixels(0, buffer);

  ImageDescriptor source;
  source.pixels = buffer;
  source.width = static_cast<std::int16_t>(width);
  source.height = static_cast<std::int16_t>(height);
  source.depth = static_cast<std::int8_t>(platform::ImageDepth(0));

  // The progress window ends when it reads 100, which the previous pass's
  // search left behind; clear it before the window's thread starts (the start
  // orders this write before all of its reads).
  values.ProgressPercent.store(0, std::memory_order_relaxed);
  const std::int32_t progress = platform::StartThread(ProgressWindowThread, 0);
  FindRepeatPeriod(source, values);
  platform::WaitThread(progress);

  FreePixelBuffer(buffer);
  return 0;
}

}  // namespace mirelight

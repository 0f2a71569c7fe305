#include "app/shared_values.h"
#include "app/slots.h"
#include "app/stages.h"
#include "platform/threads.h"

namespace mirelight {

std::int32_t AnalysisStage(std::int32_t) {
  SharedValues& values = ProgramValues();
  values.StatusText = kAnalyzingText;
  const ImageDescriptor source = ReadStoreImage(kSourceImage);
  if (source.pixels == nullptr) return 0;

  // The progress window ends when it reads 100, which the previous pass's
  // search left behind; clear it before the window's thread starts (the start
  // orders this write before all of its reads).
  values.ProgressPercent.store(0, std::memory_order_relaxed);
  const std::int32_t progress = platform::StartThread(ProgressWindowThread, 0);
  FindRepeatPeriod(source, values);
  platform::WaitThread(progress);

  FreePixelBuffer(source.pixels);
  return 0;
}

}  // namespace mirelight

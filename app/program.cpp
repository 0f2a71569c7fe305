#include "app/program.h"

#include "app/pass_memory.h"
#include "platform/desktop.h"
#include "platform/display.h"
#include "platform/image_store.h"
#include "platform/threads.h"
#include "processing/processing.h"

namespace mirelight {

namespace {

// Computed once at start-up; a later change of resolution does not move them.
ViewLimits view_limits;

}  // namespace

bool StartProgram() {
  if (!platform::StartDesktop()) return false;
  platform::SetPassMemoryModel(PassMemoryNeed);
  std::int32_t width = 0, height = 0;
  platform::PrimaryDisplaySize(&width, &height);
  view_limits = ComputeViewLimits(width, height);
  return true;
}

ViewLimits ProgramViewLimits() {
  return view_limits;
}

void ShutDownProgram() {
  platform::ReleaseAllThreads();
  platform::RemoveAllWindows();
  platform::FreeAllImages();
  platform::StopDesktop();
  ReleaseCachedPixelBuffers();
}

}  // namespace mirelight

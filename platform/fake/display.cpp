// The fake display: what the test set, while the layer runs.
#include "platform/display.h"

#include "platform/desktop_helpers/display_figures.h"
#include "platform/fake/fake_state.h"

namespace mirelight::platform::fake {

void SetDisplay(const FakeDisplay& display) {
  Locked state;
  state->display = display;
}

FakeDisplay Display() {
  Locked state;
  return state->display;
}

std::int32_t ScreenPixels(std::int32_t value, Units units) {
  return units == Units::kToolkit ? value * Display().scale : value;
}

}  // namespace mirelight::platform::fake

namespace mirelight::platform {

using namespace fake;

namespace {

// The figures the display list answers: those of the set display while the
// layer runs, none otherwise.
DisplayFigures Figures() {
  Locked state;
  if (state->phase != Phase::kRunning) return DisplayFigures{};
  const FakeDisplay& display = state->display;
  return DisplayFigures{display.width > 0 && display.height > 0, display.width, display.height,
                        display.x_dpi, display.y_dpi};
}

}  // namespace

bool PrimaryDisplaySize(std::int32_t* width, std::int32_t* height) {
  return DisplaySizeOf(Figures(), width, height);
}

void DisplayLogicalResolution(std::int32_t* x_dpi, std::int32_t* y_dpi) {
  DisplayResolutionOf(Figures(), x_dpi, y_dpi);
}

}  // namespace mirelight::platform

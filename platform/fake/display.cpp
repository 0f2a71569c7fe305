// The fake display: what the test set, while the layer runs.
#include "platform/display.h"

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

bool PrimaryDisplaySize(std::int32_t* width, std::int32_t* height) {
  Locked state;
  const bool known =
      state->phase == Phase::kRunning && state->display.width > 0 && state->display.height > 0;
  *width = known ? state->display.width : 0;
  *height = known ? state->display.height : 0;
  return known;
}

void DisplayLogicalResolution(std::int32_t* x_dpi, std::int32_t* y_dpi) {
  Locked state;
  const bool running = state->phase == Phase::kRunning;
  *x_dpi = running ? state->display.x_dpi : 96;
  *y_dpi = running ? state->display.y_dpi : 96;
}

}  // namespace mirelight::platform

// A picture in a client area wider than the window asked for, as GTK's own
// title bar makes it on GNOME (never narrower than its title and close box).
// The desktop's minimum is stood in for by a size request on the window.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/desktop.h"
#include "platform/gtk/desktop_internal.h"
#include "platform/image_store.h"
#include "tests/support/desktop_fixture.h"
#include "tests/support/window_settings.h"
#include "tests/support/x_window.h"

namespace mirelight::platform {
namespace {

using mirelight::testing::DesktopTest;
using mirelight::testing::Settings;
using mirelight::testing::WaitFor;
using mirelight::testing::WaitUntilManaged;

constexpr std::uint32_t kWhite = 0xFFFFFF;

// Image 1 as a picture of one colour.
void MakePicture(int width, int height, std::uint32_t colour) {
  ASSERT_NE(CreateImage(1, width, height, 32), nullptr);
  Bitmap& bitmap = *ImageBitmap(1);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(bitmap.bits.get() + y * bitmap.stride);
    for (int x = 0; x < width; ++x) row[x] = colour;
  }
}

// Window 2 with the picture over its whole layout, at least `min_width`
// wide; its pixels as the screen shows them, `shown_width` wide.
std::vector<std::uint32_t> ShowPicture(int width, int height, int min_width, int shown_width) {
  MakePicture(width, height, kWhite);
  EXPECT_TRUE(OpenWindow(2, Settings(width, height, false, true)));
  EXPECT_TRUE(CreateImageControl(2, 2, 0, 0, width, height, ImageBitmap(1)));
  FreeImage(1);
  desktop::RunOnUiThread([min_width] {
    gtk_widget_set_size_request(desktop::WindowRecordOf(2)->window, min_width, -1);
  });
  PresentWindow(2);
  const std::uint64_t id = WindowSystemId(2);
  EXPECT_TRUE(WaitUntilManaged(id).viewable);
  std::vector<std::uint32_t> shown;
  WaitFor([&] {
    shown = mirelight::testing::CaptureWindow(id, shown_width, height);
    return !shown.empty() &&
           shown[static_cast<std::size_t>(height / 2) * shown_width + shown_width / 2] == kWhite;
  });
  return shown;
}

// Each row: `left` black pixels, the picture's, then black to the edge.
std::vector<std::uint32_t> Centred(int width, int height, int left, int shown_width) {
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(shown_width) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = left; x < left + width; ++x)
      rows[static_cast<std::size_t>(y) * shown_width + x] = kWhite;
  }
  return rows;
}

TEST_F(DesktopTest, APictureInAWiderClientAreaIsCentredOnBlack) {
  struct Case {
    int width, height, min_width, left;
  };
  // Even and odd margins; a window as narrow as the picture keeps it at 0.
  const Case cases[] = {{40, 30, 100, 30}, {41, 30, 100, 29}, {130, 50, 130, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(ShowPicture(c.width, c.height, c.min_width, c.min_width),
              Centred(c.width, c.height, c.left, c.min_width));
    RemoveWindow(2);
  }
}

}  // namespace
}  // namespace mirelight::platform

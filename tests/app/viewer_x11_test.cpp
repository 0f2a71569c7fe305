// The viewer window under a real window manager: it appears with its
// picture, never empty, and a real close request ends it (viewer_test runs
// the viewer on the fake desktop).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "app/program.h"
#include "app/slots.h"
#include "platform/desktop.h"
#include "platform/image_store.h"
#include "tests/support/x_window.h"

namespace mirelight {
namespace {

TEST(Viewer, IsShownOnlyWithItsPicture) {
  ASSERT_TRUE(StartProgram());
  // The window may be seen between two steps of the viewer, so the watch is
  // repeated over several passes; a picture near the view limits makes the
  // time its copy takes the longest.
  constexpr int kPasses = 8;
  constexpr std::int32_t kWidth = 1100, kHeight = 900;
  const std::vector<Pixel> pixels(static_cast<std::size_t>(kWidth) * kHeight, 0x00336699);
  for (int pass = 0; pass < kPasses; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_NE(platform::CreateImage(kRevealedImage, kWidth, kHeight, 24), nullptr);
    platform::SetImagePixels(pixels.data(), kRevealedImage);
    std::thread viewer(ShowRevealedImage);

    // Asked back to back: the window is asked for before the picture, so a
    // picture that comes between the two answers is not taken for an empty
    // window.
    bool visible = false, seen_empty = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!visible && std::chrono::steady_clock::now() < give_up) {
      visible = platform::WindowIsVisible(kViewerWindow);
      if (visible && !platform::ControlExists(kViewerWindow, kViewerImageControl)) {
        seen_empty = true;
      }
    }
    ASSERT_TRUE(visible);
    EXPECT_FALSE(seen_empty) << "the viewer was shown before its picture";

    const std::uint64_t id = platform::WindowSystemId(kViewerWindow);
    EXPECT_TRUE(testing::WaitUntilManaged(id).viewable);
    testing::RequestClose(id);
    viewer.join();
    EXPECT_FALSE(platform::WindowExists(kViewerWindow));
    EXPECT_FALSE(platform::ImageExists(kRevealedImage));
  }
}

}  // namespace
}  // namespace mirelight

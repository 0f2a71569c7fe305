// The viewer on the fake desktop: shown with its picture, never empty, at
// the revealed image's size or reduced to the view limits with a word to the
// user, until the user closes it.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/program.h"
#include "app/slots.h"
#include "platform/desktop.h"
#include "platform/fake/fake_desktop.h"
#include "platform/image_store.h"
#include "tests/support/stereogram.h"

namespace mirelight {
namespace {

namespace fake = platform::fake;

TEST(Viewer, ShowsThePictureUntilTheUserClosesIt) {
  struct Case {
    std::int32_t width, height, shown_width, shown_height;
    bool reduced;
  };
  // On 1280 x 1024 the view limits are 1152 x 922.
  const Case cases[] = {{300, 200, 300, 200, false},
                        {1152, 922, 1152, 922, false},
                        {2000, 500, 1152, 288, true},
                        {500, 2000, 230, 922, true}};
  fake::SetDisplay({1280, 1024, 96, 96, 1});
  ASSERT_TRUE(StartProgram());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    fake::ResetDialogs();
    const auto pixels = testing::RandomWords(static_cast<std::size_t>(c.width) * c.height, 7);
    ASSERT_NE(platform::CreateImage(kRevealedImage, c.width, c.height, 24), nullptr);
    platform::SetImagePixels(pixels.data(), kRevealedImage);
    std::thread viewer(ShowRevealedImage);

    // Shown, and then the information box when reduced: the viewer's thread
    // then only waits, so the store may be read here.
    ASSERT_TRUE(fake::WaitUntil([&] {
      return platform::WindowIsVisible(kViewerWindow) &&
             fake::MessageBoxes().size() == (c.reduced ? 1u : 0u);
    }));
    const auto window = fake::Window(kViewerWindow);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->title, "Mirelight v0.2a");
    EXPECT_EQ(window->units, platform::Units::kScreenPixels);
    EXPECT_EQ(window->client_width, c.shown_width);
    EXPECT_EQ(window->client_height, c.shown_height);
    EXPECT_TRUE(window->close_box);
    EXPECT_EQ(window->controls_when_shown, std::vector<std::int32_t>{kViewerImageControl})
        << "the viewer was shown before its picture";
    const auto image = fake::Control(kViewerWindow, kViewerImageControl);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->kind, fake::ControlKind::kImage);
    EXPECT_EQ(image->x, 0);
    EXPECT_EQ(image->y, 0);
    EXPECT_EQ(image->width, c.shown_width);
    EXPECT_EQ(image->height, c.shown_height);
    EXPECT_EQ(image->image_width, c.shown_width);
    EXPECT_EQ(image->image_height, c.shown_height);
    std::vector<Pixel> shown(static_cast<std::size_t>(c.shown_width) * c.shown_height);
    platform::GetImagePixels(kRevealedImage, shown.data());
    EXPECT_EQ(image->pixels, shown);
    if (c.reduced) {
      const fake::MessageBoxShown box = fake::MessageBoxes().at(0);
      EXPECT_EQ(box.title, "Mirelight");
      EXPECT_EQ(box.text, "The size of the image has been reduced to fit the current desktop.");
      EXPECT_EQ(box.icon, platform::MessageIcon::kInformation);
      EXPECT_EQ(box.owner, kViewerWindow);
    } else {
      std::vector<Pixel> colours = pixels;  // a 24-bit image keeps no top byte
      for (Pixel& pixel : colours) pixel &= 0x00FFFFFFu;
      EXPECT_EQ(image->pixels, colours);
    }

    ASSERT_TRUE(fake::CloseAsUser(kViewerWindow));
    viewer.join();
    EXPECT_FALSE(platform::WindowExists(kViewerWindow));
    EXPECT_FALSE(platform::ImageExists(kRevealedImage));
  }
}

TEST(Viewer, WithoutARevealedImageShowsNothing) {
  platform::FreeAllImages();
  const fake::WindowHistory before = fake::History(kViewerWindow);
  ShowRevealedImage();
  EXPECT_EQ(fake::History(kViewerWindow).opened, before.opened);
}

}  // namespace
}  // namespace mirelight

// The whole program on the fake desktop, as main() runs it: the file dialog
// answered from a script, a stereogram processed and shown until the user
// closes the viewer, the error boxes of a file that is no image and of a
// missing file, and the cancel that ends the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "app/slots.h"
#include "platform/desktop.h"
#include "platform/fake/fake_desktop.h"
#include "platform/image_store.h"
#include "tests/support/library_fixtures.h"
#include "tests/support/stereogram.h"
#include "tests/support/tga_files.h"

namespace mirelight {
namespace {

namespace fake = platform::fake;

// What main() does with a display.
void RunTheProgram() {
  while (SelectAndProcess()) ShowRevealedImage();
  ShutDownProgram();
}

TEST(MainLoop, ShowsAPictureThenAnswersBadFilesUntilTheDialogIsCancelled) {
  constexpr int kWidth = 320, kHeight = 60, kPeriod = 40;
  const std::string stereogram = testing::WriteTempFile(
      "stereogram.tga",
      testing::EncodeTga(testing::MakeStereogram(kWidth, kHeight, kPeriod, {160, 5, 190, 20}, 4, 7),
                         kWidth, kHeight));
  const std::string no_image = testing::WriteTempFile("no_image.png", {'n', 'o', '\n'});
  const std::string missing = ::testing::TempDir() + "mirelight_missing.png";
  std::remove(missing.c_str());
  for (const std::string& path : {stereogram, no_image, missing, std::string()}) {
    fake::QueueFileChoice(path);
  }

  ASSERT_TRUE(StartProgram());
  std::thread program(RunTheProgram);

  ASSERT_TRUE(fake::WaitUntil([] { return platform::WindowIsVisible(kViewerWindow); }));
  EXPECT_EQ(fake::FileDialogTitles().size(), 1u);
  const auto viewer = fake::Window(kViewerWindow);
  ASSERT_TRUE(viewer.has_value());
  EXPECT_EQ(viewer->client_width, kWidth - kPeriod);
  EXPECT_EQ(viewer->client_height, kHeight);
  const auto image = fake::Control(kViewerWindow, kViewerImageControl);
  ASSERT_TRUE(image.has_value());
  std::vector<Pixel> revealed(static_cast<std::size_t>(kWidth - kPeriod) * kHeight);
  platform::GetImagePixels(kRevealedImage, revealed.data());  // the viewer's thread only waits
  EXPECT_EQ(image->pixels, revealed);
  EXPECT_NE(image->pixels, std::vector<Pixel>(revealed.size(), 0)) << "the shape lights up";

  ASSERT_TRUE(fake::CloseAsUser(kViewerWindow));
  program.join();

  EXPECT_EQ(fake::FileDialogTitles(), std::vector<std::string>(4, "Select stereogram image"));
  const std::vector<fake::MessageBoxShown> boxes = fake::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text,
            "The file 'mirelight_no_image.png' does not appear to be a valid image.");
  EXPECT_EQ(boxes[1].text, "The file 'mirelight_missing.png' does not exist.");
  for (const fake::MessageBoxShown& box : boxes) {
    EXPECT_EQ(box.title, "Mirelight");
    EXPECT_EQ(box.icon, platform::MessageIcon::kError);
    EXPECT_EQ(box.owner, -1) << "no window of the program is open";
  }
  EXPECT_FALSE(platform::WindowExists(kViewerWindow));
  EXPECT_FALSE(platform::ImageExists(kSourceImage));
  EXPECT_FALSE(platform::ImageExists(kRevealedImage));
}

}  // namespace
}  // namespace mirelight

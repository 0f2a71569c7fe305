// The whole program on the fake desktop, with the memory the process may take
// fixed: a picture whose pass would need more is answered at loading with the
// box that says so, and so is a pass whose stage then gets no buffer; a
// picture that fits is shown between the two.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/pass_memory.h"
#include "app/program.h"
#include "app/slots.h"
#include "platform/desktop.h"
#include "platform/fake/fake_desktop.h"
#include "platform/image_store.h"
#include "processing/processing.h"
#include "system_memory/available_memory.h"
#include "tests/support/library_fixtures.h"
#include "tests/support/stereogram.h"
#include "tests/support/tga_files.h"

namespace mirelight {
namespace {

namespace fake = platform::fake;

void RunTheProgram() {
  while (SelectAndProcess()) ShowRevealedImage();
  ShutDownProgram();
}

TEST(MemoryBox, APictureRefusedForMemoryGetsTheBoxThatSaysSo) {
  constexpr int kWidth = 320, kHeight = 60, kPeriod = 40;
  const std::string stereogram = testing::WriteTempFile(
      "fits.tga",
      testing::EncodeTga(testing::MakeStereogram(kWidth, kHeight, kPeriod, {160, 5, 190, 20}, 4, 7),
                         kWidth, kHeight));
  // Every row held by its data, and a pass of about 350 MiB.
  const std::string large =
      testing::WriteTempFile("large.tga", testing::EncodeUniformRleTga(3000, 3000, 0x80));
  for (const std::string& path : {large, stereogram, stereogram, std::string()}) {
    fake::QueueFileChoice(path);
  }
  // Exactly the small picture's pass, as the program counts it.
  const AvailableMemoryOverride figure(PassMemoryNeed(kWidth, kHeight, 24));

  ASSERT_TRUE(StartProgram());
  std::thread program(RunTheProgram);
  ASSERT_TRUE(fake::WaitUntil([] { return platform::WindowIsVisible(kViewerWindow); }));
  EXPECT_EQ(fake::FileDialogTitles().size(), 2u) << "the small picture fits and is shown";
  EXPECT_EQ(fake::MessageBoxes().size(), 1u);
  {
    // From the next pass on, the stages get no buffer although the check
    // passed: the pass ends with the same box and no viewer.
    const PixelBufferRefusal no_buffers;
    ASSERT_TRUE(fake::CloseAsUser(kViewerWindow));
    program.join();
  }

  EXPECT_EQ(fake::FileDialogTitles().size(), 4u);
  const std::vector<fake::MessageBoxShown> boxes = fake::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "There is not enough memory to process the file 'mirelight_large.tga'.");
  EXPECT_EQ(boxes[1].text, "There is not enough memory to process the file 'mirelight_fits.tga'.");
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

// The fake desktop's face for tests: what it records of windows, controls
// and dialogs, the display it reports, and the close requests it makes.
#include "platform/fake/fake_desktop.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/desktop.h"
#include "platform/display.h"
#include "platform/image_store.h"
#include "tests/support/window_settings.h"

namespace mirelight::platform {
namespace {

using mirelight::testing::Settings;

// Every test here uses this one number. Each test that opens it removes it before ending, so the
// next test starts without it.
constexpr std::int32_t kWindow = 40;

TEST(FakeDesktop, KeepsWhatEachWindowAndControlWouldShow) {
  // The title carries a raw 0xFF byte, and the window records its units as toolkit units.
  WindowSettings settings = Settings(200, 100, false, false, "T\xFFtle");
  settings.units = Units::kToolkit;
  ASSERT_TRUE(OpenWindow(kWindow, settings));
  ASSERT_TRUE(CreateProgressBar(kWindow, 0, 1, 2, 3, 4, 10, 20));
  ASSERT_TRUE(CreateTextLabel(kWindow, 1, 5, 6, 7, 8, "a\xFF\xC3\xA9"));
  // Image 0 is a 2 x 1, 24-bit image holding two known pixel words, which image control 2 takes
  // over.
  ASSERT_NE(CreateImage(0, 2, 1, 24), nullptr);
  const Pixel pixels[] = {0x00112233, 0x00445566};
  SetImagePixels(pixels, 0);
  ASSERT_TRUE(CreateImageControl(kWindow, 2, 0, 0, 2, 1, ImageBitmap(0)));
  FreeAllImages();  // the control keeps its copy
  // On a bar ranged 10..20, the value 99 is clamped to the maximum, so 20 is read back.
  SetProgressPosition(kWindow, 0, 99);

  const auto window = fake::Window(kWindow);
  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(window->title, "T\xFFtle");  // as given; only labels show text
  EXPECT_EQ(window->units, Units::kToolkit);
  EXPECT_EQ(window->client_width, 200);
  EXPECT_EQ(window->client_height, 100);
  EXPECT_FALSE(window->visible);
  EXPECT_FALSE(window->close_box);
  // Controls are listed in creation order, and nothing is recorded as shown before PresentWindow.
  EXPECT_EQ(window->controls, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_TRUE(window->controls_when_shown.empty());

  const auto bar = fake::Control(kWindow, 0);
  ASSERT_TRUE(bar.has_value());
  EXPECT_EQ(bar->kind, fake::ControlKind::kProgressBar);
  // Only the sum of the recorded geometry is compared with the 1, 2, 3 and 4 passed in.
  EXPECT_EQ(bar->x + bar->y + bar->width + bar->height, 1 + 2 + 3 + 4);
  EXPECT_EQ(bar->position, 20);
  // In the label, 0xFF becomes EF BF BD, while the valid C3 A9 after it is kept.
  EXPECT_EQ(fake::Control(kWindow, 1)->text, "a\xEF\xBF\xBD\xC3\xA9");
  const auto image = fake::Control(kWindow, 2);
  EXPECT_EQ(image->kind, fake::ControlKind::kImage);
  EXPECT_EQ(image->image_width, 2);
  // The pixels are still there after FreeAllImages, which proves the control holds its own copy.
  EXPECT_EQ(image->pixels, (std::vector<Pixel>{0x00112233, 0x00445566}));

  PresentWindow(kWindow);
  // PresentWindow records the control list as it stood at the moment of showing.
  EXPECT_EQ(fake::Window(kWindow)->controls_when_shown, (std::vector<std::int32_t>{0, 1, 2}));
  RemoveWindow(kWindow);
  // Removal erases both the window's record and its controls' records.
  EXPECT_FALSE(fake::Window(kWindow).has_value());
  EXPECT_FALSE(fake::Control(kWindow, 0).has_value());
}

TEST(FakeDesktop, CountsOpeningsAndShowings) {
  // History counts survive removal and earlier tests, so the test compares differences against a
  // snapshot taken first.
  const fake::WindowHistory before = fake::History(kWindow);
  ASSERT_TRUE(OpenWindow(kWindow, Settings(10, 10, false, true)));
  ASSERT_TRUE(OpenWindow(kWindow, Settings(10, 10, true, true)));
  PresentWindow(kWindow);
  RemoveWindow(kWindow);
  // Two showings are expected: the second OpenWindow, which differs from the first only in its
  // third argument, and the PresentWindow before removal. The call after removal adds none.
  PresentWindow(kWindow);  // no window: nothing shown
  const fake::WindowHistory after = fake::History(kWindow);
  EXPECT_EQ(after.opened - before.opened, 2);
  EXPECT_EQ(after.shown - before.shown, 2);
}

TEST(FakeDesktop, AUsersCloseRequestGoesToTheOwnerOnly) {
  // With no window open, a close request has nowhere to go and returns false.
  EXPECT_FALSE(fake::CloseAsUser(kWindow));
  Event got;
  std::thread owner([&] {
    ASSERT_TRUE(OpenWindow(kWindow, Settings(10, 10, true, true)));
    got = WaitEvent();
    RemoveWindow(kWindow);
  });
  // The main thread waits until the owner's window exists; closing earlier would return false and
  // leave the owner waiting.
  ASSERT_TRUE(fake::WaitUntil([] { return WindowExists(kWindow); }));
  EXPECT_EQ(PollEvent().kind, EventKind::kNone);  // not this thread's window
  EXPECT_TRUE(fake::CloseAsUser(kWindow));
  // The join comes before got is read, so the owner's write to it is visible.
  owner.join();
  EXPECT_EQ(got.kind, EventKind::kCloseWindow);
  EXPECT_EQ(got.window, kWindow);
}

TEST(FakeDesktop, AWaitEndsWhenAnotherThreadClosesTheLastWindow) {
  EXPECT_EQ(WaitEvent().kind, EventKind::kNone);  // no window: at once
  // got starts as a close event, so reading kNone afterwards shows that the wait really returned
  // empty.
  Event got{EventKind::kCloseWindow, kWindow};
  std::thread owner([&] {
    ASSERT_TRUE(OpenWindow(kWindow, Settings(10, 10, true, true)));
    got = WaitEvent();
  });
  ASSERT_TRUE(fake::WaitUntil([] { return WindowExists(kWindow); }));
  // Removing the window from this thread closes the owner's last window, which ends its wait with
  // kNone.
  RemoveWindow(kWindow);
  owner.join();
  EXPECT_EQ(got.kind, EventKind::kNone);
}

TEST(FakeDesktop, DialogsAnswerFromTheScriptAndAreRecorded) {
  // Dialog scripts and records persist across tests, so they are cleared first.
  fake::ResetDialogs();
  fake::QueueFileChoice("/pictures/a.png");
  // Queued answers are handed out in order. The second answer is empty, and once the queue runs
  // out an unscripted dialog also answers empty.
  fake::QueueFileChoice("");
  ASSERT_TRUE(OpenWindow(kWindow, Settings(10, 10, true, true)));
  EXPECT_EQ(ChooseFileToOpen("Open"), "/pictures/a.png");
  EXPECT_EQ(ChooseFileToOpen("Again"), "");
  EXPECT_EQ(ChooseFileToOpen("Unscripted"), "");
  ShowMessageBox("Title", "Text", MessageIcon::kInformation);
  RemoveWindow(kWindow);
  // A message box shown with no window open is recorded with owner -1.
  ShowMessageBox("Alone", "No owner", MessageIcon::kError);

  // Each file dialog's title is recorded, whether or not it was scripted.
  EXPECT_EQ(fake::FileDialogTitles(), (std::vector<std::string>{"Open", "Again", "Unscripted"}));
  const std::vector<fake::MessageBoxShown> boxes = fake::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, "Title");
  EXPECT_EQ(boxes[0].text, "Text");
  EXPECT_EQ(boxes[0].icon, MessageIcon::kInformation);
  EXPECT_EQ(boxes[0].owner, kWindow);
  EXPECT_EQ(boxes[1].icon, MessageIcon::kError);
  EXPECT_EQ(boxes[1].owner, -1);
  fake::ResetDialogs();
  EXPECT_TRUE(fake::MessageBoxes().empty());
}

TEST(FakeDesktop, ReportsTheDisplayTheTestSets) {
  const fake::FakeDisplay saved = fake::Display();
  // The fifth figure, 2, makes toolkit units count double: 270 becomes 540 screen pixels, while
  // 270 screen pixels stay 270.
  fake::SetDisplay({2560, 1600, 192, 144, 2});
  std::int32_t width = 0, height = 0, x_dpi = 0, y_dpi = 0;
  EXPECT_TRUE(PrimaryDisplaySize(&width, &height));
  DisplayLogicalResolution(&x_dpi, &y_dpi);
  EXPECT_EQ(width, 2560);
  EXPECT_EQ(height, 1600);
  EXPECT_EQ(x_dpi, 192);
  EXPECT_EQ(y_dpi, 144);
  EXPECT_EQ(fake::ScreenPixels(270, Units::kToolkit), 540);
  EXPECT_EQ(fake::ScreenPixels(270, Units::kScreenPixels), 270);
  // A zero width makes the display unknown: PrimaryDisplaySize returns false and sets both outputs
  // to 0.
  fake::SetDisplay({0, 768, 96, 96, 1});
  EXPECT_FALSE(PrimaryDisplaySize(&width, &height));
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  // Restoring the saved display leaves later tests on the screen they expect.
  fake::SetDisplay(saved);
}

}  // namespace
}  // namespace mirelight::platform

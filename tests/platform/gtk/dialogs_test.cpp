// The file dialog and the message boxes, driven from outside with xdotool as
// a user would: type, press Return or Escape.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>

#include "platform/desktop.h"
#include "tests/support/window_settings.h"
#include "tests/support/x_window.h"

namespace mirelight::platform {
namespace {

using namespace std::chrono_literals;
using mirelight::testing::CommandOutput;
using mirelight::testing::HexId;

std::string VisibleWindowsTitled(const std::string& title) {
  return CommandOutput("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
}

// The X id of the one visible window titled exactly `title`, or 0.
std::uint64_t FindWindowByTitle(const std::string& title) {
  std::uint64_t id = 0;
  mirelight::testing::WaitFor([&] {
    const std::string found = VisibleWindowsTitled(title);
    if (found.find('\n') + 1 != found.size()) return false;  // none, or an old one still there
    id = std::strtoull(found.c_str(), nullptr, 10);
    return id != 0;
  });
  return id;
}

// Waits until no window titled `title` is on screen any more.
bool Gone(const std::string& title) {
  return mirelight::testing::WaitFor([&] { return VisibleWindowsTitled(title).empty(); });
}

void Keys(std::uint64_t window, const std::string& keys) {
  CommandOutput("xdotool windowactivate --sync " + std::to_string(window) + " 2>/dev/null");
  CommandOutput("xdotool key --clearmodifiers " + keys);
}

void Type(std::uint64_t window, const std::string& text) {
  CommandOutput("xdotool windowactivate --sync " + std::to_string(window) + " 2>/dev/null");
  CommandOutput("xdotool type --delay 15 '" + text + "'");
}

// Presses Return until the dialog answers, for up to a minute: the chooser
// ignores Return while it still takes in what was typed, which takes longer
// the busier the machine.
bool Confirm(std::uint64_t dialog, std::future<std::string>& answer) {
  for (int tries = 0; tries < 60; ++tries) {
    Keys(dialog, "Return");
    if (answer.wait_for(1s) == std::future_status::ready) return true;
  }
  return false;
}

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mirelight-dialog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    RemoveAllWindows();
    CommandOutput("rm -rf '" + folder_ + "'");
  }
  std::string folder_;
};

TEST_F(DialogsTest, FileDialogReturnsTypedPathsAndEmptyOnCancel) {
  std::ofstream(folder_ + "/there.png") << "x";
  struct Case {
    std::string typed;
    std::string expected;
  };
  const Case cases[] = {
      {folder_ + "/there.png", folder_ + "/there.png"},
      {folder_ + "/missing.jpg", folder_ + "/missing.jpg"},  // its folder exists
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto answer =
        std::async(std::launch::async, [] { return ChooseFileToOpen("Select stereogram image"); });
    const std::uint64_t dialog = FindWindowByTitle("Select stereogram image");
    ASSERT_NE(dialog, 0u);
    // The location entry is open: typing goes into it.
    Type(dialog, c.typed);
    ASSERT_TRUE(Confirm(dialog, answer));
    EXPECT_EQ(answer.get(), c.expected);
    EXPECT_TRUE(Gone("Select stereogram image"));
  }

  auto cancelled =
      std::async(std::launch::async, [] { return ChooseFileToOpen("Select stereogram image"); });
  const std::uint64_t dialog = FindWindowByTitle("Select stereogram image");
  ASSERT_NE(dialog, 0u);
  Keys(dialog, "Escape");
  ASSERT_EQ(cancelled.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(cancelled.get(), "");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_NE(std::string(cwd), folder_);  // the current directory is left alone
}

TEST_F(DialogsTest, MessageBoxIsModalToTheForegroundWindow) {
  ASSERT_TRUE(OpenWindow(2, mirelight::testing::Settings(300, 200, true, true, "Owner")));
  const std::uint64_t owner = WindowSystemId(2);
  ASSERT_TRUE(mirelight::testing::WaitUntilManaged(owner).viewable);

  for (const MessageIcon icon : {MessageIcon::kInformation, MessageIcon::kError}) {
    auto shown = std::async(std::launch::async, [icon] {
      ShowMessageBox("Mirelight", "The file 'stereo.jpg' does not exist.", icon);
    });
    const std::uint64_t box = FindWindowByTitle("Mirelight");
    ASSERT_NE(box, 0u);
    EXPECT_NE(CommandOutput("xprop -id " + HexId(box) + " WM_TRANSIENT_FOR").find(HexId(owner)),
              std::string::npos);
    EXPECT_NE(
        CommandOutput("xprop -id " + HexId(box) + " _NET_WM_STATE").find("_NET_WM_STATE_MODAL"),
        std::string::npos);
    EXPECT_EQ(shown.wait_for(300ms), std::future_status::timeout);  // waits for the user
    Keys(box, "Return");
    ASSERT_EQ(shown.wait_for(60s), std::future_status::ready);
    EXPECT_TRUE(Gone("Mirelight"));
  }
}

}  // namespace
}  // namespace mirelight::platform

// The file dialog and the message boxes, driven from this program as a
// user's tool would: find the dialog, put a name into it, press a button.
#include <windows.h>
// Built on windows.h:
#include <commdlg.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>

#include "platform/desktop.h"
#include "tests/platform/win32/scratch_folder.h"
#include "tests/platform/win32/win32_window.h"
#include "tests/support/window_settings.h"

namespace mirelight::platform {
namespace {

using namespace std::chrono_literals;
using mirelight::testing::PumpUntil;
using mirelight::testing::Utf8;
using mirelight::testing::WindowHandle;

constexpr wchar_t kDialogClass[] = L"#32770";
// The message text of a message box.
constexpr int kMessageText = 0xFFFF;

// The dialog titled `title` once it is on screen, or null.
HWND FindDialog(const wchar_t* title) {
  HWND dialog = nullptr;
  PumpUntil([&] {
    dialog = FindWindowW(kDialogClass, title);
    return dialog != nullptr && IsWindowVisible(dialog);
  });
  return dialog;
}

// The icon a message box shows: its static icon control's icon, or null.
HICON IconOf(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      return reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    }
  }
  return nullptr;
}

std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

class DialogsTest : public mirelight::testing::ScratchFolderTest {
 protected:
  DialogsTest() : ScratchFolderTest(L"mirelight-dialog-") {}
  void TearDown() override {
    RemoveAllWindows();
    ScratchFolderTest::TearDown();
  }
};

TEST_F(DialogsTest, FileDialogReturnsTypedPathsAndEmptyOnCancel) {
  for (const wchar_t* name : {L"there.png", L"st\u00e9r\u00e9o \u00fc.png"}) {
    const HANDLE file = CreateFileW(InFolder(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
  }
  wchar_t before[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, before);

  const std::wstring names[] = {L"there.png", L"missing.jpg",  // its folder exists
                                L"st\u00e9r\u00e9o \u00fc.png"};
  for (const std::wstring& name : names) {
    SCOPED_TRACE(Utf8(InFolder(name)));
    auto answer =
        std::async(std::launch::async, [] { return ChooseFileToOpen("Select stereogram image"); });
    const HWND dialog = FindDialog(L"Select stereogram image");
    ASSERT_NE(dialog, nullptr);
    // The file name box takes the full path, as typed.
    SetDlgItemTextW(dialog, cmb13, InFolder(name).c_str());
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(answer.get(), Utf8(InFolder(name)));
  }

  auto cancelled =
      std::async(std::launch::async, [] { return ChooseFileToOpen("Select stereogram image"); });
  const HWND dialog = FindDialog(L"Select stereogram image");
  ASSERT_NE(dialog, nullptr);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  ASSERT_EQ(cancelled.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(cancelled.get(), "");
  wchar_t after[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, after);
  EXPECT_EQ(std::wstring(after), std::wstring(before));  // the current directory is left alone
}

TEST_F(DialogsTest, MessageBoxIsModalToTheForegroundWindowAndShowsItsText) {
  ASSERT_TRUE(OpenWindow(2, mirelight::testing::Settings(300, 200, true, true, "Owner")));
  const HWND owner = WindowHandle(2);

  const struct {
    MessageIcon icon;
    const char* text;
    const wchar_t* shown;
    const wchar_t* system_icon;
  } cases[] = {
      {MessageIcon::kInformation, "The size of the image has been reduced.",
       L"The size of the image has been reduced.", IDI_INFORMATION},
      {MessageIcon::kError, "The file 'st\xc3\xa9r\xc3\xa9o \xc3\xbc.png' does not exist.",
       L"The file 'st\u00e9r\u00e9o \u00fc.png' does not exist.", IDI_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto shown =
        std::async(std::launch::async, [&c] { ShowMessageBox("Mirelight", c.text, c.icon); });
    const HWND box = FindDialog(L"Mirelight");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowEnabled(owner); }));  // modal
    EXPECT_EQ(TextOf(GetDlgItem(box, kMessageText)), c.shown);
    // The system's shared icon of the kind.
    EXPECT_EQ(IconOf(box), LoadIconW(nullptr, c.system_icon));
    EXPECT_EQ(shown.wait_for(300ms), std::future_status::timeout);  // waits for the user
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(PumpUntil([&] { return shown.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(owner) != FALSE; }));
  }
}

}  // namespace
}  // namespace mirelight::platform

// The files on Windows: sizes through the wide calls, a read that shares
// the file with nobody, names in any script.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/image_store.h"
#include "tests/platform/win32/scratch_folder.h"

namespace mirelight::platform {
namespace {

using mirelight::testing::Utf8;

std::string Fixture(const std::string& name) {
  return std::string(MIRELIGHT_FIXTURE_DIR) + "/own/" + name;
}

class FilesTest : public mirelight::testing::ScratchFolderTest {
 protected:
  FilesTest() : ScratchFolderTest(L"mirelight-files-") {}
  void TearDown() override {
    ScratchFolderTest::TearDown();
    FreeAllImages();
  }
  // Writes `bytes` to `name` in the test's folder; returns its full path.
  std::wstring Write(const std::wstring& name, const std::string& bytes) {
    const std::wstring path = InFolder(name);
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return path;
  }
};

TEST_F(FilesTest, SizeQueryTellsNothingDirectoriesAndFiles) {
  const std::string file = Utf8(Write(L"seven.bin", "1234567"));
  const std::string empty = Utf8(Write(L"empty.bin", ""));
  EXPECT_EQ(FileSizeQuery(nullptr), -1);
  EXPECT_EQ(FileSizeQuery(""), -1);
  EXPECT_EQ(FileSizeQuery((Utf8(folder_) + "\\missing.png").c_str()), -1);
  EXPECT_EQ(FileSizeQuery(Utf8(folder_).c_str()), -2);
  EXPECT_EQ(FileSizeQuery("C:\\"), -2);  // a drive's root
  EXPECT_EQ(FileSizeQuery(file.c_str()), 7);
  EXPECT_EQ(FileSizeQuery(empty.c_str()), 0);
}

TEST_F(FilesTest, NamesInAnyScriptAreRead) {
  const std::wstring names[] = {L"st\u00e9r\u00e9o \u00fc.png", L"\u7acb\u4f53\u753b.bmp",
                                L"\u0441\u0442\u0435\u0440\u0435\u043e.gif",
                                L"\U0001F600 face.jpg"};  // outside the basic plane
  for (const std::wstring& name : names) {
    const std::string path = Utf8(Write(name, "picture bytes"));
    SCOPED_TRACE(path);
    EXPECT_EQ(FileSizeQuery(path.c_str()), 13);
    const FileBytes bytes = ReadFileBytes(path.c_str());
    ASSERT_EQ(bytes.size, 13u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data.get()), bytes.size),
              "picture bytes");
  }
}

TEST_F(FilesTest, FileHeldOpenElsewhereCannotBeRead) {
  const std::wstring path = Write(L"held.bmp", "BM held open");
  // Another holder that shares nothing, as a program writing the file would.
  const HANDLE held = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadFileBytes(Utf8(path).c_str()).size, 0u);
  // Even a holder that lets others read keeps this reader out: it shares
  // nothing itself.
  CloseHandle(held);
  const HANDLE reading = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reading, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadFileBytes(Utf8(path).c_str()).size, 0u);
  CloseHandle(reading);
  EXPECT_EQ(ReadFileBytes(Utf8(path).c_str()).size, 12u);
}

TEST_F(FilesTest, OnlyRegularFilesAreRead) {
  EXPECT_EQ(ReadFileBytes(nullptr).size, 0u);
  EXPECT_EQ(ReadFileBytes("").size, 0u);
  EXPECT_EQ(ReadFileBytes(Utf8(folder_).c_str()).size, 0u);  // a directory
  EXPECT_EQ(ReadFileBytes(Utf8(Write(L"empty.bin", "")).c_str()).size, 0u);
  EXPECT_EQ(ReadFileBytes("NUL").size, 0u);  // a device
  // A pipe with a server waiting is no file: refused at once.
  const std::wstring pipe_name =
      L"\\\\.\\pipe\\mirelight-files-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE pipe = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1,
                                       4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadFileBytes(Utf8(pipe_name).c_str()).size, 0u);
  CloseHandle(pipe);
}

TEST_F(FilesTest, LoadingFreesWhatTheNumberHeld) {
  ASSERT_NE(CreateImage(0, 5, 5), nullptr);
  EXPECT_EQ(LoadImageFile(0, "C:\\nonexistent\\mirelight.bmp"), nullptr);
  EXPECT_FALSE(ImageExists(0));
  ASSERT_NE(CreateImage(0, 5, 5), nullptr);
  EXPECT_EQ(LoadImageFile(0, Utf8(folder_).c_str()), nullptr);  // a directory
  EXPECT_FALSE(ImageExists(0));
  EXPECT_EQ(LoadImageFile(0, nullptr), nullptr);
  // Any number of the store can be loaded, not only the source image.
  EXPECT_NE(LoadImageFile(3, Fixture("bmp_24.bmp").c_str()), nullptr);
  EXPECT_EQ(LoadImageFile(kImageSlots, Fixture("bmp_24.bmp").c_str()), nullptr);
}

}  // namespace
}  // namespace mirelight::platform

// Windows' own desktop calls, run under Wine: the Documents folder, the wallpaper set and read
// back with its style values, and the preview's failure for a file that is not there.
#include "windows/desktop_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/test_support.h"

namespace morvi {
namespace {

std::wstring DesktopValue(const wchar_t* name) {
  wchar_t data[64] = {};
  DWORD size = sizeof data;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", name, RRF_RT_REG_SZ, nullptr, data,
                   &size) != ERROR_SUCCESS)
    return L"(missing)";
  return data;
}

TEST(WindowsDesktop, TheDocumentsFolderExists) {
  std::string reason;
  const std::filesystem::path documents = WindowsDocumentsFolder(&reason);
  ASSERT_FALSE(documents.empty()) << reason;
  EXPECT_TRUE(documents.is_absolute());
  EXPECT_TRUE(std::filesystem::is_directory(documents));
}

TEST(WindowsDesktop, AWallpaperUnderAJapaneseNameIsShownCentredAndNotTiled) {
  test::TempDir dir;
  const std::filesystem::path picture = dir.path() / std::filesystem::path(u8"壁紙・一月.bmp");
  test::WriteFile(picture, "BM");  // the name is what is checked here, not the pixels
  // A stretched, tiled wallpaper before.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const wchar_t* name : {L"WallpaperStyle", L"TileWallpaper"})
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"2"), 4);
  RegCloseKey(key);

  const WindowsDesktopResult set = SetWindowsWallpaper(picture);
  ASSERT_TRUE(set.ok) << set.reason;
  EXPECT_EQ(WindowsWallpaper(), picture);
  EXPECT_EQ(DesktopValue(L"WallpaperStyle"), L"0");
  EXPECT_EQ(DesktopValue(L"TileWallpaper"), L"0");
}

TEST(WindowsDesktop, OpeningAFileThatIsNotThereFailsWithAReason) {
  test::TempDir dir;
  const WindowsDesktopResult opened = OpenWithAssociatedProgram(dir / "none.bmp");
  EXPECT_FALSE(opened.ok);
  EXPECT_NE(opened.reason.find("ShellExecuteW"), std::string::npos) << opened.reason;
}

}  // namespace
}  // namespace morvi

#include "windows/desktop_win.h"

#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

namespace morvi {
namespace {

std::string Failed(const char* call, DWORD error) {
  return std::string(call) + " failed (error " + std::to_string(error) + ")";
}

// A REG_SZ of one character, stored with its terminating NUL as every reader expects.
LSTATUS SetOneCharacter(HKEY key, const wchar_t* name, wchar_t value) {
  const wchar_t data[] = {value, L'\0'};
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), sizeof data);
}

}  // namespace

std::filesystem::path WindowsDocumentsFolder(std::string* reason) {
  PWSTR folder = nullptr;
  const HRESULT got = SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_CREATE, nullptr, &folder);
  std::filesystem::path documents;
  if (SUCCEEDED(got))
    documents = folder;
  else if (reason)
    *reason = Failed("SHGetKnownFolderPath", static_cast<DWORD>(got));
  CoTaskMemFree(folder);
  return documents;
}

WindowsDesktopResult SetWindowsWallpaper(const std::filesystem::path& bmp) {
  WindowsDesktopResult result;
  HKEY key = nullptr;
  // The style goes first, so that the desktop applies it with the new picture. A key that
  // cannot be opened still leaves the picture to be set.
  const LSTATUS opened =
      RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (opened == ERROR_SUCCESS) {
    SetOneCharacter(key, L"WallpaperStyle", L'0');
    SetOneCharacter(key, L"TileWallpaper", L'0');
    RegCloseKey(key);
  }
  std::wstring file = bmp.wstring();
  if (!SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, file.data(),
                             SPIF_UPDATEINIFILE | SPIF_SENDCHANGE)) {
    result.reason = Failed("SystemParametersInfoW(SPI_SETDESKWALLPAPER)", GetLastError());
    return result;
  }
  result.ok = true;
  return result;
}

std::filesystem::path WindowsWallpaper() {
  wchar_t file[MAX_PATH + 1] = {};
  if (!SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, file, 0)) return {};
  return std::filesystem::path(file);
}

WindowsDesktopResult OpenWithAssociatedProgram(const std::filesystem::path& file) {
  WindowsDesktopResult result;
  const HINSTANCE started =
      ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
  // Values above 32 mean success; below, an error number.
  const auto code = reinterpret_cast<INT_PTR>(started);
  if (code <= 32) {
    result.reason = Failed("ShellExecuteW", static_cast<DWORD>(code));
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace morvi

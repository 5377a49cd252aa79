// morvi.exe itself under Wine: its manifest, icon and version as Windows reads them from the
// file, and a copy with the data files beside it that starts, shows the styles it finds
// there and ends when its "閉じる" button is pressed.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"
#include "winui/form_controls.h"
#include "winui/forms.h"
#include "winui/win_text.h"

namespace morvi::test {
namespace {

namespace fs = std::filesystem;

// Checks the built program twice: first as a file, reading its resources without running it, then
// as a process, started from a temporary folder and driven from outside by window messages.
// Resource copies a resource's bytes out, so the result outlives the module, and returns an empty
// string when there is none. Control finds the running window's children by their table names. The
// second test must find the window and let it go idle before it reads any control.
std::string Resource(HMODULE module, LPCWSTR type, LPCWSTR name) {
  HRSRC found = FindResourceW(module, name, type);
  if (!found) return {};
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
  return std::string(bytes, SizeofResource(module, found));
}

TEST(MorviExe, CarriesItsManifestIconAndVersion) {
  const fs::path exe = BinProgram("morvi");
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  const std::string manifest = Resource(module, RT_MANIFEST, MAKEINTRESOURCEW(1));
  // The manifest's version has four parts, so a test version of 1.2.3 is looked for as 1.2.3.0.
  for (const char* wanted : {"Microsoft.Windows.Common-Controls", "<dpiAware",
                             ">UTF-8</activeCodePage>", "version=\"" MORVI_TEST_VERSION ".0\""}) {
    EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted << "\n" << manifest;
  }
  EXPECT_FALSE(Resource(module, RT_GROUP_ICON, MAKEINTRESOURCEW(1)).empty());
  FreeLibrary(module);

  DWORD ignored = 0;
  std::string info(GetFileVersionInfoSizeW(exe.c_str(), &ignored), '\0');
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
  // Will point into `info`, so that buffer must stay alive and unchanged while the fields are
  // read.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
  // Each DWORD packs two parts: 0x00010002 and 0x00030000 give "1.2.3". The fourth part, the low
  // word of the second, is not compared.
  const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(version, MORVI_TEST_VERSION);
}

// A control's id is its position in the table, so the third entry has kFirstControlId + 2. Both
// name and index must match; -1 stands for an entry without an index.
HWND Control(HWND window, const char* name, int index = -1) {
  const forms::Form& form = forms::MainForm();
  for (std::size_t i = 0; i < form.controls.size(); ++i)
    if (form.controls[i].name == std::string(name) && form.controls[i].index == index)
      return GetDlgItem(window, win::kFirstControlId + static_cast<int>(i));
  return nullptr;
}

TEST(MorviExe, StartsBesideItsDataAndEndsWithItsCloseButton) {
  TempDir folder;
  fs::copy_file(BinProgram("morvi"), folder / "morvi.exe");
  fs::copy_file(SourceDataDir() / "basic.style", folder / "basic.style");
  fs::copy_file(SourceDataDir() / "morvi.dat", folder / "morvi.dat");  // no message at start
  WriteFile(folder / "Morvi.ini", "[Setting]\r\nTransparent=70\r\n");

  std::wstring command = L"\"" + (folder / "morvi.exe").wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             folder.path().c_str(), &startup, &process));
  HWND window = nullptr;
  const auto deadline = std::chrono::steady_clock::now() + kHangDeadline;
  while (!window && std::chrono::steady_clock::now() < deadline) {
    // The class name alone could match another running copy, so a window of a different process is
    // dropped and the search goes on.
    window = FindWindowW(L"MorviMain", nullptr);
    DWORD owner = 0;
    if (window && (GetWindowThreadProcessId(window, &owner), owner != process.dwProcessId))
      window = nullptr;
    if (!window) Sleep(20);
  }
  ASSERT_NE(window, nullptr) << "morvi.exe showed no window";
  WaitForInputIdle(process.hProcess, 10000);
  EXPECT_EQ(win::WindowText(window), "Morvi");
  EXPECT_EQ(SendMessageW(Control(window, "cmbStyle"), CB_GETCOUNT, 0, 0), 1);
  // The label shows the remainder: 100 - 70 = 30.
  EXPECT_EQ(win::WindowText(Control(window, "lblTrans")), "30%");  // Morvi.ini beside it

  // Posted, not sent, so the test does not wait inside a click that ends the other process.
  PostMessageW(Control(window, "cmdOK"), BM_CLICK, 0, 0);
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  // Starts as a failure, so the check below cannot pass if the call leaves it unset.
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

}  // namespace
}  // namespace morvi::test

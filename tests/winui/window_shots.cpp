// Presses a button of the running morvi.exe, found by the name its table gives it, as a click
// would: `window_shots cmdHelp` opens the About dialog. `window_shots drop FILE` drops FILE on
// its drop area: drop_hook.dll, hooked into morvi.exe's thread, posts the WM_DROPFILES there.
// For the screenshots and the drop made under Wine.
#include <windows.h>

#include <cwchar>
#include <string>

#include "tests/winui/drop_hook.h"
#include "winui/form_controls.h"
#include "winui/forms.h"

namespace {

HWND Named(HWND main, const std::wstring& wanted) {
  const morvi::forms::Form& form = morvi::forms::MainForm();
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    const std::string name = form.controls[i].name;
    if (std::wstring(name.begin(), name.end()) == wanted)
      return GetDlgItem(main, morvi::win::kFirstControlId + static_cast<int>(i));
  }
  return nullptr;
}

int Drop(HWND main, const wchar_t* file) {
  using morvi::test::SharedDrop;
  HWND area = Named(main, L"lblDrop");
  RECT rect{};
  if (!area || !GetWindowRect(area, &rect)) return 1;
  POINT at{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ScreenToClient(main, &at);
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(SharedDrop), morvi::test::kDropMapping);
  auto* shared =
      mapping ? static_cast<SharedDrop*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0))
              : nullptr;
  if (!shared || wcslen(file) >= std::size(shared->file)) return 1;
  shared->at = at;
  wcscpy(shared->file, file);
  shared->handled = false;
  shared->posted = false;

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dll = self;
  dll.replace(dll.find_last_of(L"\\/") + 1, std::wstring::npos, L"drop_hook.dll");
  HMODULE module = LoadLibraryW(dll.c_str());
  auto* proc = module ? reinterpret_cast<HOOKPROC>(
                            reinterpret_cast<void*>(GetProcAddress(module, "DropHookProc")))
                      : nullptr;
  const DWORD thread = GetWindowThreadProcessId(main, nullptr);
  HHOOK hook = proc ? SetWindowsHookExW(WH_GETMESSAGE, proc, module, thread) : nullptr;
  if (!hook) return 1;
  PostMessageW(main, RegisterWindowMessageW(morvi::test::kDropMessage), 0, 0);
  // A deadline that only detects a hook Windows never called.
  for (int waited = 0; !shared->handled && waited < 30000; waited += 20) Sleep(20);
  const bool posted = shared->handled && shared->posted;
  UnhookWindowsHookEx(hook);
  return posted ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  HWND main = FindWindowW(L"MorviMain", nullptr);
  if (!main) return 1;
  if (argc == 3 && std::wstring(argv[1]) == L"drop") return Drop(main, argv[2]);
  if (argc != 2) return 2;
  HWND button = Named(main, argv[1]);
  if (!button) return 2;
  return PostMessageW(button, BM_CLICK, 0, 0) ? 0 : 1;
}

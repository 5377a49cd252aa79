// drop_hook.dll: loaded into morvi.exe by window_shots' WH_GETMESSAGE hook, it turns the
// drop that window_shots describes in shared memory into a WM_DROPFILES made inside
// morvi.exe, as the shell makes one there: an HDROP of the window's own process, which a
// message from another process cannot carry.
#include <windows.h>
// After windows.h:
#include <shlobj.h>  // DROPFILES

#include <cwchar>

#include "tests/winui/drop_hook.h"

extern "C" __declspec(dllexport) LRESULT CALLBACK
    DropHookProc(int code, WPARAM wParam, LPARAM lParam) {
  auto* message = reinterpret_cast<MSG*>(lParam);
  static const UINT kDrop = RegisterWindowMessageW(morvi::test::kDropMessage);
  if (code == HC_ACTION && wParam == PM_REMOVE && message->message == kDrop) {
    HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, morvi::test::kDropMapping);
    auto* shared = mapping ? static_cast<morvi::test::SharedDrop*>(
                                 MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0))
                           : nullptr;
    if (shared) {
      const std::size_t chars = wcslen(shared->file) + 2;  // its NUL and the list's
      HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
      if (auto* drop = memory ? static_cast<DROPFILES*>(GlobalLock(memory)) : nullptr) {
        drop->pFiles = sizeof(DROPFILES);
        drop->pt = shared->at;
        drop->fNC = FALSE;
        drop->fWide = TRUE;
        wcscpy(reinterpret_cast<wchar_t*>(drop + 1), shared->file);
        GlobalUnlock(memory);
        shared->posted =
            PostMessageW(message->hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0) != FALSE;
      }
      shared->handled = true;
      UnmapViewOfFile(shared);
    }
    if (mapping) CloseHandle(mapping);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Presses a button of the running morvi.exe, found by the name its table gives it, as a click
// would: `window_shots cmdHelp` opens the About dialog. For the screenshots made under Wine.
#include <windows.h>

#include <string>

#include "winui/form_controls.h"
#include "winui/forms.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  HWND main = FindWindowW(L"MorviMain", nullptr);
  if (!main) return 1;
  const std::wstring wanted = argv[1];
  const morvi::forms::Form& form = morvi::forms::MainForm();
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    const std::string name = form.controls[i].name;
    if (std::wstring(name.begin(), name.end()) != wanted) continue;
    HWND button = GetDlgItem(main, morvi::win::kFirstControlId + static_cast<int>(i));
    return PostMessageW(button, BM_CLICK, 0, 0) ? 0 : 1;
  }
  return 2;
}

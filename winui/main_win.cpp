// morvi.exe: the settings, styles and holidays beside the executable, then the main window;
// the program ends when its last window closes. File names on the command line ("Open with",
// a picture dropped on the executable) run as a drop of them would.
#include <windows.h>
// After windows.h:
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "winui/main_window_win.h"
#include "winui/win_text.h"

namespace {

// The arguments after the program's name; "--" ends the options, none of which are known.
std::vector<std::string> FileArguments() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (int i = 1; args && i < count; ++i) {
    const std::wstring arg = args[i];
    if (!optionsEnded && arg == L"--")
      optionsEnded = true;
    else if (!arg.empty() && (optionsEnded || arg[0] != L'-'))
      files.push_back(morvi::win::Utf8(arg));
  }
  LocalFree(args);
  return files;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  const std::unique_ptr<morvi::WindowBackend> backend = morvi::MakeProgramBackend();
  morvi::win::MainWindowServices services;
  services.backend = backend.get();
  morvi::win::MainWindow window(services);
  if (!window.hwnd()) return 1;
  if (const std::string message = backend->StartupMessage(); !message.empty())
    morvi::win::ShowMessageBox(window.hwnd(), morvi::MessageIcon::Error, message);
  window.Run(FileArguments());

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab and the arrows move between the controls of whichever window is active.
    HWND active = GetActiveWindow();
    if (active && IsDialogMessageW(active, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

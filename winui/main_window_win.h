#pragma once
// frmMain in Win32: made from its table, filled from the backend's settings and styles; a
// drop on its drop area (WM_DROPFILES) runs through the backend with the values of its
// controls, under the busy pointer, with the backend's messages in message boxes over it.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "winui/dialogs_win.h"
#include "winui/form_controls.h"
#include "winui/window_backend.h"

namespace morvi::win {

struct MainWindowServices {
  WindowBackend* backend = nullptr;  // required; must outlive the window
  MessageBoxer messageBox;           // empty: ShowMessageBox
  WebOpener openWebPage;             // the About dialog's links; empty: the shell's browser
  // Runs the options dialog modally; empty: RunModal. Tests answer the dialog here.
  std::function<void(SaveOptionWindow&)> runOptions;
  std::function<SIZE()> screenSize;  // empty: the primary monitor, in pixels
};

class MainWindow {
 public:
  // Makes the window, runs InitMainWindow and shows it. hwnd() is null when Windows refused.
  explicit MainWindow(MainWindowServices services);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void InitMainWindow();
  void UpdateWallpaperCheck();
  void OnStyleSelected();
  void OnTransChange(int value);
  void OnSaveOption();
  void OnHelp();
  void OnMobile();
  // A primary monitor that changed size since the boxes were filled fills them again, unless
  // the user has typed a size of their own there since (WM_DISPLAYCHANGE, and every drop).
  void RefreshSizeBoxes();
  // The files of a drop or of the command line, run once through the backend; false while an
  // earlier run is still going (a drop that comes while its message box is open), or when
  // there is no file.
  bool Run(std::vector<std::string> files);

  HWND hwnd() const { return hwnd_; }
  HWND Control(const char* name, int index = -1) const { return controls_.Get(name, index); }
  bool Busy() const { return busy_; }
  bool Running() const { return running_; }
  int PanelPercent() const { return panelPercent_; }
  AboutWindow* About() const { return about_; }
  HWND Tooltip() const { return tooltip_; }

 private:
  class Reporter;
  template <class Window>
  friend LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(int id, int code);
  void OnDropFiles(HDROP drop);
  WindowDrop ReadControls(std::vector<std::string> files) const;
  bool Checked(const char* name) const;
  void SetChecked(const char* name, bool checked);
  void AddTooltips();

  MainWindowServices services_;
  HWND hwnd_ = nullptr;
  HWND tooltip_ = nullptr;
  HFONT font_ = nullptr;
  FormControls controls_;
  std::vector<WindowStyle> styles_;
  AboutWindow* about_ = nullptr;
  SIZE boxesScreen_{};  // the screen size the size boxes were last filled with
  int panelPercent_ = 60;
  bool busy_ = false;
  bool running_ = false;
};

// A size box's text with full-width digits ("１０２４" from a Japanese input method) and other
// compatibility forms as their plain counterparts (NFKC).
std::string SizeBoxText(const std::wstring& text);

}  // namespace morvi::win

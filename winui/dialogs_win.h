#pragma once
// The two dialogs in Win32, built from their tables: frmSaveOption, modal, edits the format
// and quality of the settings; frmAbout, modeless and owned by no window of the program, shows
// the version and opens the home page.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/messages.h"
#include "profiles/settings.h"
#include "winui/form_controls.h"

namespace morvi::win {

// A message box over `owner`: one OK button, "Morvi" as its title, the icon of `icon`.
using MessageBoxer = std::function<void(HWND owner, MessageIcon icon, const std::string& text)>;
void ShowMessageBox(HWND owner, MessageIcon icon, const std::string& text);
// MB_ICONINFORMATION, MB_ICONWARNING or MB_ICONERROR.
UINT MessageBoxIcon(MessageIcon icon);

// A top-level window of the program that keeps it running: the program ends once the last
// of them is closed.
void HoldProgram();
void ReleaseProgram();

class SaveOptionWindow {
 public:
  // Made hidden, filled from `settings` (ShowOptions); `settings` must outlive it.
  SaveOptionWindow(HWND owner, Settings& settings, std::filesystem::path settingsPath,
                   MessageBoxer boxes);
  ~SaveOptionWindow();
  SaveOptionWindow(const SaveOptionWindow&) = delete;
  SaveOptionWindow& operator=(const SaveOptionWindow&) = delete;

  // Shows it and waits until it is closed; the owner takes no input meanwhile.
  void RunModal();
  void ShowOptions();
  void StoreOptions();
  void OnFunction(int index);  // 1 "登録" stores and closes, 12 "閉じる" closes

  HWND hwnd() const { return hwnd_; }
  HWND Control(const char* name, int index = -1) const { return controls_.Get(name, index); }
  int Quality() const;
  bool Closed() const { return !hwnd_; }

 private:
  template <class Window>
  friend LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void OnScroll(WPARAM wParam);

  HWND hwnd_ = nullptr;
  HWND owner_;
  Settings& settings_;
  std::filesystem::path settingsPath_;
  MessageBoxer boxes_;
  HFONT font_ = nullptr;
  FormControls controls_;
};

// Opens an address in the browser; false when it could not.
using WebOpener = std::function<bool(const std::string& url)>;

class AboutWindow {
 public:
  // Made and shown at its fixed place; deletes itself when closed, after `closed`.
  static AboutWindow* Open(WebOpener openWebPage, MessageBoxer boxes,
                           std::function<void()> closed = {});

  void OpenHomePage();  // what a click on either link line does
  HWND hwnd() const { return hwnd_; }
  HWND Control(const char* name, int index = -1) const { return controls_.Get(name, index); }

 private:
  AboutWindow(WebOpener openWebPage, MessageBoxer boxes, std::function<void()> closed);
  ~AboutWindow();
  template <class Window>
  friend LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND hwnd_ = nullptr;
  WebOpener openWebPage_;
  MessageBoxer boxes_;
  std::function<void()> closed_;
  HFONT font_ = nullptr;
  HFONT titleFont_ = nullptr;
  FormControls controls_;
};

// "Ver  " and the program's version, major.minor.revision.
std::string VersionText();

}  // namespace morvi::win

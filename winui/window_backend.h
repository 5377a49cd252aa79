#pragma once
// What the Windows main window works with, apart from its own controls: the run's settings,
// the style list and the drop pipeline. The window reads its controls into a WindowDrop and
// hands it here; the backend of the program runs it through the drop pipeline. Plain C++, so
// that the pipeline's side is tested on every platform.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/messages.h"
#include "profiles/settings.h"
#include "profiles/style.h"

namespace morvi {

// One entry of cmbStyle: a valid style file and what its "StyleInfo" says.
struct WindowStyle {
  std::string fileName;  // name only, shown when the style's name is blank
  std::filesystem::path path;
  StyleInfo info;
};

// What the window's controls hold when a drop arrives.
struct WindowDrop {
  // Full names as text (PathText: UTF-8 on Windows), as dropped; the first is used.
  std::vector<std::string> files;
  std::string widthText;            // txtInput(0), px, as typed
  std::string heightText;           // txtInput(1)
  bool keepRatio = true;            // chkRate
  bool fill = false;                // chkFill
  bool panelAuto = false;           // chkPanelAuto
  std::int16_t drawPoint = 0;       // cmbDrawPoint's index
  std::filesystem::path styleFile;  // the selected style's; empty: none is listed
  bool wallpaper = false;           // chkWallpaper: its tick, kept while it is disabled
  bool wallpaperEnabled = true;     // chkWallpaper can be ticked: the format is BMP
  bool preview = false;             // chkPreview
  int panelPercent = 60;            // as the scroll bar set it
};

// The window's side of a run: message boxes over it and the busy pointer.
class WindowReporter {
 public:
  virtual ~WindowReporter() = default;
  // Modal: returns once the box is closed.
  virtual void ShowMessage(MessageIcon icon, const std::string& text) = 0;
  virtual void SetBusy(bool busy) = 0;
};

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  // The run's settings: the window shows them, the options dialog edits them, a drop saves
  // the two switches. They live as long as the backend.
  virtual Settings& settings() = 0;
  virtual const std::filesystem::path& settingsPath() const = 0;
  // The valid styles, sorted by file name with case ignored.
  virtual std::vector<WindowStyle> Styles() = 0;
  // A message to show once the window is up (the holiday file's), or empty.
  virtual std::string StartupMessage() const { return {}; }
  // One drop, from its first step to its last; every message goes through `reporter`.
  virtual void Run(const WindowDrop& drop, WindowReporter& reporter) = 0;
};

// The program's backend: the drop pipeline where it is built, otherwise a stand-in that
// shows the settings and styles beside the executable and says that it cannot compose.
std::unique_ptr<WindowBackend> MakeProgramBackend();

}  // namespace morvi

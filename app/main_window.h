#pragma once
// frmMain: the main window. It fills its controls from the run's records, hands a drop to the
// drop pipeline with the values of its controls, and shows what the pipeline reports.

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/drop_pipeline.h"
#include "app/startup.h"
#include "app/style_list.h"
#include "compose/board.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QScrollBar;

namespace morvi {

class frmAbout;
class frmSaveOption;

// What the window uses of the world around it; every empty member takes the real one.
struct MainWindowServices {
  DropReporter* reporter = nullptr;   // message boxes over the window and the wait pointer
  DesktopService* desktop = nullptr;  // SystemDesktop
  std::function<std::string()> documentsFolder;        // GetSpecialFolderPath(kCsidlPersonal)
  std::function<std::chrono::year_month_day()> today;  // the local date
  std::function<QSize()> screenSize;                   // primary screen, physical px
  // The monitors a wallpaper drop makes pictures for (DetectMonitors); the window's test
  // seam for a layout of several monitors.
  std::function<MonitorLayout()> monitors;
  std::function<bool(const std::string&)> openWebPage;  // the About dialog's links
  // Runs the options dialog modally; empty: exec(). Tests answer the dialog here.
  std::function<void(frmSaveOption&)> runOptions;
};

class frmMain : public QWidget {
 public:
  // `state` must outlive the window. Construction runs InitMainWindow, which shows it.
  explicit frmMain(AppState& state, MainWindowServices services = {});
  ~frmMain() override;

  void InitMainWindow();
  void UpdateWallpaperCheck();

  // The handlers, callable as the controls call them.
  void OnStyleSelected(int index);
  void OnTransChange(int value);
  void OnSaveOption();
  void OnHelp();
  void OnMobile();
  // A drop on lblDrop or lblInfo(0): true when accepted (it then runs once the event is
  // done); false while an earlier run is still going. A run may wait a while for the desktop
  // (the portal asks the person first); the window stays usable meanwhile.
  bool HandleDrop(const QMimeData& mime);
  // "Open with": the file names the program was started with (FileArguments) run through
  // the pipeline as a drop of them would, once the event loop runs. Nothing happens for an
  // empty list. True when accepted.
  bool OpenArguments(const std::vector<std::string>& files);
  bool Running() const { return running_; }
  // Runs `task` once the window is on the screen where the window manager placed it (its
  // first exposure), so that a message box it shows stands over the window, not at the
  // screen's corner. At once (after the current event) when it is already exposed.
  void WhenShown(std::function<void()> task);

  QLineEdit* txtInput(int index) const { return txtInput_.at(index); }
  QLabel* lblDsp(int index) const { return lblDsp_.at(index); }
  QLabel* lblInfo(int index) const { return index == 0 ? lblInfo_ : nullptr; }
  QLabel* lblCreater(int index) const { return lblCreater_.at(index); }
  QFrame* shpLine(int index) const { return shpLine_.at(index); }
  QGroupBox* frmArea(int index) const { return index == 0 ? frmArea_ : nullptr; }
  QLabel* lblDrop() const { return lblDrop_; }
  QLabel* lblTrans() const { return lblTrans_; }
  QScrollBar* vscTrans() const { return vscTrans_; }
  QCheckBox* chkRate() const { return chkRate_; }
  QCheckBox* chkFill() const { return chkFill_; }
  QCheckBox* chkPanelAuto() const { return chkPanelAuto_; }
  QCheckBox* chkWallpaper() const { return chkWallpaper_; }
  QCheckBox* chkPreview() const { return chkPreview_; }
  QComboBox* cmbDrawPoint() const { return cmbDrawPoint_; }
  QComboBox* cmbStyle() const { return cmbStyle_; }
  QPushButton* cmdSaveOption() const { return cmdSaveOption_; }
  QPushButton* cmdHelp() const { return cmdHelp_; }
  QPushButton* cmdMobile() const { return cmdMobile_; }
  QPushButton* cmdOK() const { return cmdOK_; }

  const Board& picBoard() const { return picBoard_; }
  const std::vector<StyleListEntry>& flbStyle() const { return flbStyle_; }
  frmAbout* About() const;  // the open About dialog, or nullptr

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Closed during a run, the window goes at once and closes once the run has ended, so that
  // what the run writes (the picture, its records) is written whole and the wallpaper's
  // answer still counts.
  void closeEvent(QCloseEvent* event) override;

 private:
  class WindowReporter;
  void BuildControls();
  void BuildAreaControls(QWidget* area);
  DropRequest MakeRequest(std::vector<std::string> files);
  void RefreshSizeBoxes();
  bool StartRun(std::vector<std::string> files);
  void Run(const DropRequest& request);

  AppState& state_;
  MainWindowServices services_;
  std::unique_ptr<DropReporter> ownReporter_;
  std::unique_ptr<DesktopService> ownDesktop_;
  Board picBoard_;
  std::vector<StyleListEntry> flbStyle_;
  bool running_ = false;
  bool closeAfterRun_ = false;
  QSize boxesScreen_;            // the screen size the size boxes were last filled with
  bool settingsWarned_ = false;  // the settings file's failure has been told
  std::vector<std::function<void()>> whenShown_;
  QPointer<frmAbout> about_;

  QLabel* lblDrop_ = nullptr;
  QLabel* lblInfo_ = nullptr;
  QGroupBox* frmArea_ = nullptr;
  std::array<QLabel*, 12> lblDsp_{};
  std::array<QLineEdit*, 2> txtInput_{};
  QLabel* lblTrans_ = nullptr;
  QScrollBar* vscTrans_ = nullptr;
  QCheckBox* chkRate_ = nullptr;
  QCheckBox* chkFill_ = nullptr;  // Morvi's own, below the style's description
  QCheckBox* chkPanelAuto_ = nullptr;
  QComboBox* cmbDrawPoint_ = nullptr;
  QCheckBox* chkWallpaper_ = nullptr;
  QCheckBox* chkPreview_ = nullptr;
  std::array<QFrame*, 2> shpLine_{};
  QComboBox* cmbStyle_ = nullptr;
  std::array<QLabel*, 2> lblCreater_{};
  QPushButton* cmdSaveOption_ = nullptr;
  QPushButton* cmdHelp_ = nullptr;
  QPushButton* cmdMobile_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
};

}  // namespace morvi

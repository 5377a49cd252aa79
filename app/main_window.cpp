#include "app/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QEventLoopLocker>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "app/app_paths.h"
#include "app/drop_request.h"
#include "app/local_environment.h"
#include "app/messages.h"
#include "dialogs/about_dialog.h"
#include "dialogs/message_box.h"
#include "dialogs/save_option_dialog.h"
#include "dialogs/ui_metrics.h"
#include "output/image_output.h"
#include "paths/qt_path.h"
#include "qt_text/qt_text_renderer.h"
#include "text/text_encoding.h"

namespace morvi {
namespace {

const QColor kGrey(128, 128, 128);

QPushButton* MakeButton(QWidget* parent, const char* text, QRect rect) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setGeometry(rect);
  button->setAutoDefault(false);
  return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* text, QRect rect) {
  auto* box = new QCheckBox(QString::fromUtf8(text), parent);
  box->setGeometry(rect);
  return box;
}

// A size box's text with full-width digits ("１０２４" from a Japanese input method) and other
// compatibility forms as their plain ASCII counterparts.
std::string SizeBoxText(const QLineEdit& edit) {
  return edit.text().normalized(QString::NormalizationForm_KC).toStdString();
}

// The style's name, or its file's name when the name is blank: an entry is never empty.
QString StyleEntryText(const StyleListEntry& entry) {
  const QString name = QString::fromStdString(entry.info.Name);
  if (!name.trimmed().isEmpty()) return name;
  return QString::fromStdString(ReadableFileName(entry.fileName));
}

}  // namespace

// Message boxes over the window; the wait pointer while a run works. The pointer is an arrow
// over a message box, which is waiting for a click, and the hourglass again afterwards.
class frmMain::WindowReporter : public DropReporter {
 public:
  explicit WindowReporter(frmMain& window) : window_(window) {}
  void ShowMessage(const DropMessage& message) override {
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    ShowMessageBox(&window_, message.icon, message.text);
    QGuiApplication::restoreOverrideCursor();
  }
  void SetBusy(bool busy) override {
    if (busy)
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QGuiApplication::restoreOverrideCursor();
  }

 private:
  frmMain& window_;
};

frmMain::frmMain(AppState& state, MainWindowServices services)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      state_(state),
      services_(std::move(services)) {
  if (!services_.reporter) {
    ownReporter_ = std::make_unique<WindowReporter>(*this);
    services_.reporter = ownReporter_.get();
  }
  if (!services_.desktop) {
    ownDesktop_ = std::make_unique<SystemDesktop>();
    services_.desktop = ownDesktop_.get();
  }
  if (!services_.documentsFolder)
    services_.documentsFolder = [] { return GetSpecialFolderPath(kCsidlPersonal); };
  if (!services_.today) services_.today = LocalToday;
  if (!services_.monitors)
    services_.monitors = [] { return DetectMonitors(DesktopEnvironment::FromProcess()); };
  if (!services_.screenSize) {
    // The primary monitor's size as the monitors are found, so that the boxes hold it.
    services_.screenSize = [this] {
      const MonitorLayout monitors = services_.monitors();
      if (monitors.empty()) return PhysicalScreenSize();
      return QSize(monitors.front().width, monitors.front().height);
    };
  }
  BuildControls();
  InitMainWindow();
  // The boxes follow the primary monitor while the window is open (and at every drop).
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    auto watch = [this](QScreen* screen) {
      connect(screen, &QScreen::geometryChanged, this, [this] { RefreshSizeBoxes(); });
    };
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    connect(gui, &QGuiApplication::screenAdded, this, watch);
    connect(gui, &QGuiApplication::primaryScreenChanged, this, [this] { RefreshSizeBoxes(); });
  }
}

frmMain::~frmMain() = default;

void frmMain::BuildControls() {
  setWindowTitle(QString::fromUtf8(messages::kCaption));
  QIcon icon;
  for (int size : {16, 32, 48, 256})
    icon.addFile(QStringLiteral(":/morvi/icons/morvi-%1.png").arg(size), QSize(size, size));
  setWindowIcon(icon);
  setFont(UiFont());
  setFixedSize(Px(6975), Px(4380));

  lblDrop_ = new QLabel(this);
  lblDrop_->setGeometry(TwipsRect(120, 120, 6735, 735));
  lblDrop_->setFrameStyle(QFrame::Box | QFrame::Plain);
  lblDrop_->setLineWidth(1);
  lblInfo_ = MakeLabel(this, "ここに画像をドロップ", TwipsRect(120, 240, 6615, 255));
  lblInfo_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  for (QLabel* target : {lblDrop_, lblInfo_}) {
    target->setAcceptDrops(true);
    target->installEventFilter(this);
  }

  frmArea_ = new EtchedFrame(QStringLiteral("　作成画像　"), this);
  frmArea_->setGeometry(TwipsRect(120, 960, 6735, 2895));
  BuildAreaControls(frmArea_);

  cmdSaveOption_ = MakeButton(this, "画像オプション", TwipsRect(120, 3960, 1335, 375));
  cmdHelp_ = MakeButton(this, "バージョン", TwipsRect(1560, 3960, 1335, 375));
  cmdHelp_->setToolTip(QStringLiteral("バージョン表示"));
  cmdMobile_ = MakeButton(this, "携帯用設定", TwipsRect(3000, 3960, 1335, 375));
  cmdOK_ = MakeButton(this, "閉じる", TwipsRect(5520, 3960, 1335, 375));

  connect(cmbStyle_, &QComboBox::currentIndexChanged, this,
          [this](int index) { OnStyleSelected(index); });
  connect(vscTrans_, &QScrollBar::valueChanged, this, [this](int value) { OnTransChange(value); });
  connect(cmdSaveOption_, &QPushButton::clicked, this, [this] { OnSaveOption(); });
  connect(cmdHelp_, &QPushButton::clicked, this, [this] { OnHelp(); });
  connect(cmdMobile_, &QPushButton::clicked, this, [this] { OnMobile(); });
  connect(cmdOK_, &QPushButton::clicked, this, &QWidget::close);
}

// The controls inside the frame "作成画像".
void frmMain::BuildAreaControls(QWidget* area) {
  lblDsp_[0] = MakeLabel(area, "画像サイズ", TwipsRect(120, 300, 1095, 255));
  txtInput_[0] = new QLineEdit(area);
  txtInput_[0]->setGeometry(TwipsRect(1320, 240, 735, 270));
  lblDsp_[1] = MakeLabel(area, "×", TwipsRect(2160, 360, 180, 180));
  txtInput_[1] = new QLineEdit(area);
  txtInput_[1]->setGeometry(TwipsRect(2400, 240, 735, 270));
  for (QLineEdit* edit : txtInput_) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  lblDsp_[5] = MakeLabel(area, "背景を塗る", TwipsRect(120, 660, 1095, 255));
  lblDsp_[9] = MakeLabel(area, "透過率", TwipsRect(1320, 660, 1095, 255));
  lblTrans_ = MakeLabel(area, "", TwipsRect(2040, 600, 735, 255));
  lblTrans_->setFrameStyle(QFrame::Box | QFrame::Plain);
  lblTrans_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  vscTrans_ = new QScrollBar(Qt::Vertical, area);
  vscTrans_->setGeometry(TwipsRect(2760, 600, 255, 255));
  vscTrans_->setRange(0, 100);
  vscTrans_->setSingleStep(10);
  vscTrans_->setPageStep(10);

  lblDsp_[6] = MakeLabel(area, "縦横比を保持", TwipsRect(120, 1020, 1095, 255));
  chkRate_ = MakeCheckBox(area, "保持する", TwipsRect(1320, 960, 1335, 255));
  lblDsp_[7] = MakeLabel(area, "描画位置", TwipsRect(120, 1380, 1095, 255));
  cmbDrawPoint_ = new QComboBox(area);
  cmbDrawPoint_->setGeometry(TwipsRect(1320, 1320, 1815, 300));
  lblDsp_[8] = MakeLabel(area, "壁紙", TwipsRect(120, 1860, 1095, 255));
  chkWallpaper_ = MakeCheckBox(area, "設定する", TwipsRect(1320, 1800, 1335, 255));
  lblDsp_[10] = MakeLabel(area, "BMPのみ可", TwipsRect(1320, 2100, 1095, 255));
  lblDsp_[11] = MakeLabel(area, "結果表示", TwipsRect(120, 2460, 1095, 255));
  chkPreview_ = MakeCheckBox(area, "結果を表示する。", TwipsRect(1320, 2400, 1935, 255));

  shpLine_[1] = MakeLine(area, 3360, 240, 3360, 2760, kGrey);
  lblDsp_[2] = MakeLabel(area, "スタイル", TwipsRect(3480, 300, 1095, 255));
  cmbStyle_ = new QComboBox(area);
  cmbStyle_->setGeometry(TwipsRect(4680, 240, 1815, 300));
  shpLine_[0] = MakeLine(area, 3360, 600, 6600, 600, kGrey);
  lblDsp_[3] = MakeLabel(area, "作者", TwipsRect(3480, 720, 1095, 255));
  lblCreater_[0] = MakeLabel(area, "", TwipsRect(4680, 720, 1935, 255));
  lblDsp_[4] = MakeLabel(area, "説明", TwipsRect(3480, 960, 1095, 255));
  lblCreater_[1] = MakeLabel(area, "", TwipsRect(3480, 1200, 3135, 1335));
  lblCreater_[1]->setWordWrap(true);
  for (QLabel* label : lblCreater_) SetTextColor(label, kGrey);
  // Morvi's own choices, in the one free row of the frame, so that no original control moves.
  chkFill_ = MakeCheckBox(area, "画面を埋める", TwipsRect(3480, 2580, 1500, 255));
  chkPanelAuto_ = MakeCheckBox(area, "透過率を自動", TwipsRect(5040, 2580, 1560, 255));
}

void frmMain::InitMainWindow() {
  // The board's size: the screen in physical pixels.
  const QSize screen = services_.screenSize();
  txtInput_[0]->setText(QString::number(screen.width()));
  txtInput_[1]->setText(QString::number(screen.height()));
  boxesScreen_ = screen;

  // The valid styles, the first one selected.
  flbStyle_ = ListStyles(state_.layout.StyleFolders());
  {
    const QSignalBlocker block(cmbStyle_);
    cmbStyle_->clear();
    for (const StyleListEntry& entry : flbStyle_) cmbStyle_->addItem(StyleEntryText(entry));
    cmbStyle_->setCurrentIndex(flbStyle_.empty() ? -1 : 0);
  }
  OnStyleSelected(cmbStyle_->currentIndex());

  cmbDrawPoint_->clear();
  for (const char* anchor : {"左上を基準", "右上を基準", "左下を基準", "右下を基準"})
    cmbDrawPoint_->addItem(QString::fromUtf8(anchor));
  cmbDrawPoint_->setCurrentIndex(0);

  chkRate_->setChecked(StoredKeepRatio(state_.settings));
  chkFill_->setChecked(StoredFill(state_.settings));
  chkPanelAuto_->setChecked(StoredPanelAuto(state_.settings));
  chkWallpaper_->setChecked(state_.settings.SetWallPaper == 1);
  chkPreview_->setChecked(false);

  // The stored value itself is kept and written back unchanged.
  {
    const QSignalBlocker block(vscTrans_);
    vscTrans_->setValue(StoredTransparency(state_.settings));
  }
  OnTransChange(vscTrans_->value());

  UpdateWallpaperCheck();
  show();
}

void frmMain::UpdateWallpaperCheck() {
  chkWallpaper_->setEnabled(WritesBmp(state_.settings.PictureType));
}

void frmMain::OnStyleSelected(int index) {
  if (index < 0 || index >= static_cast<int>(flbStyle_.size())) {
    lblCreater_[0]->clear();
    lblCreater_[1]->setText(flbStyle_.empty() ? QString::fromUtf8(messages::kNoStyleFiles)
                                              : QString());
    return;
  }
  StyleInfo info;
  if (!ReadStyleInfo(flbStyle_[index].path, info))
    info = StyleInfo{messages::kStyleError, messages::kStyleError, messages::kStyleError};
  lblCreater_[0]->setText(QString::fromStdString(info.User));
  lblCreater_[1]->setText(QString::fromStdString(info.Info));
}

void frmMain::OnTransChange(int value) {
  state_.style.PanelPercent = PanelPercentFor(value);
  lblTrans_->setText(QString::number(state_.style.PanelPercent) + QStringLiteral("%"));
  if (isVisible()) cmdSaveOption_->setFocus();
}

void frmMain::OnSaveOption() {
  // Installed, the settings folder may not exist yet; the dialog writes into it. A failure
  // here shows as the dialog's own when it stores.
  PrepareSettingsFolder(state_.SettingsPath);
  frmSaveOption dialog(state_.settings, state_.SettingsPath, this);
  // Opened while a run waits, the dialog shows the ordinary pointer, not the run's hourglass.
  const bool overBusy = QGuiApplication::overrideCursor() != nullptr;
  if (overBusy) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  if (services_.runOptions)
    services_.runOptions(dialog);
  else
    dialog.exec();
  if (overBusy) QGuiApplication::restoreOverrideCursor();
  UpdateWallpaperCheck();
}

void frmMain::OnHelp() {
  if (!about_) {
    about_ = new frmAbout(services_.openWebPage);
    about_->show();
  }
  about_->raise();
  about_->activateWindow();
}

frmAbout* frmMain::About() const { return about_.data(); }

void frmMain::OnMobile() {
  txtInput_[0]->setText(QStringLiteral("240"));
  txtInput_[1]->setText(QStringLiteral("320"));
  state_.settings.PictureType = 1;  // written by the next save
  UpdateWallpaperCheck();
  cmdSaveOption_->setFocus();
}

// A primary monitor that changed size since the boxes were filled fills them again, unless
// the user has typed a size of their own there since.
void frmMain::RefreshSizeBoxes() {
  const QSize screen = services_.screenSize();
  if (screen == boxesScreen_ || screen.isEmpty()) return;
  if (txtInput_[0]->text() == QString::number(boxesScreen_.width()) &&
      txtInput_[1]->text() == QString::number(boxesScreen_.height())) {
    txtInput_[0]->setText(QString::number(screen.width()));
    txtInput_[1]->setText(QString::number(screen.height()));
  }
  boxesScreen_ = screen;
}

DropRequest frmMain::MakeRequest(std::vector<std::string> files) {
  RefreshSizeBoxes();
  DropChoices choices;
  choices.widthText = SizeBoxText(*txtInput_[0]);
  choices.heightText = SizeBoxText(*txtInput_[1]);
  choices.files.assign(files.begin(), files.end());  // a local name's bytes are its path
  choices.keepRatio = chkRate_->isChecked();
  choices.fill = chkFill_->isChecked();
  choices.panelAuto = chkPanelAuto_->isChecked();
  choices.drawPoint = static_cast<std::int16_t>(cmbDrawPoint_->currentIndex());
  const int style = cmbStyle_->currentIndex();
  choices.styleFile = style >= 0 && style < static_cast<int>(flbStyle_.size())
                          ? flbStyle_[style].path
                          : std::filesystem::path();
  choices.wallpaper = chkWallpaper_->isChecked();  // a disabled box keeps its tick
  choices.preview = chkPreview_->isChecked();
  choices.panelPercent = state_.style.PanelPercent;  // as the scroll bar set it
  // A wallpaper drop covers every monitor, each with its own picture, as long as the boxes
  // hold the primary's size; any other size is the one board it always was. A board of the
  // primary's size gets its calendar at the primary's scale.
  const MonitorLayout detected = services_.monitors();
  choices.scale = BoardScale(detected, choices.widthText, choices.heightText);
  if (choices.wallpaper && chkWallpaper_->isEnabled())
    choices.monitors = MonitorsForDrop(detected, choices.widthText, choices.heightText);
  return MakeDropRequest(choices, state_, flbStyle_);
}

bool frmMain::HandleDrop(const QMimeData& mime) {
  std::vector<std::string> files;
  for (const QUrl& url : mime.urls())
    if (url.isLocalFile()) files.push_back(PathOfFileUrl(url).string());
  return StartRun(std::move(files));
}

bool frmMain::OpenArguments(const std::vector<std::string>& files) {
  if (files.empty()) return false;
  return StartRun(files);
}

bool frmMain::StartRun(std::vector<std::string> files) {
  if (running_) return false;
  running_ = true;
  // The run starts once the drop event has returned, so the dragging program is not kept
  // waiting while the run's message boxes are open.
  QTimer::singleShot(0, this, [this, request = MakeRequest(std::move(files))] { Run(request); });
  return true;
}

void frmMain::Run(const DropRequest& request) {
  // Nor does the program quit while the run goes on, when its last other window closes.
  const QEventLoopLocker keepRunning;
  DropContext context{state_,
                      picBoard_,
                      services_.documentsFolder,
                      services_.today(),
                      *services_.reporter,
                      *services_.desktop,
                      &settingsWarned_,
                      SystemTextRenderer()};
  RunDrop(request, context);
  running_ = false;
  if (std::exchange(closeAfterRun_, false)) close();
}

void frmMain::closeEvent(QCloseEvent* event) {
  if (!running_) {
    QWidget::closeEvent(event);
    return;
  }
  closeAfterRun_ = true;
  hide();
  event->ignore();
}

void frmMain::WhenShown(std::function<void()> task) {
  QWindow* window = windowHandle();
  if (window && window->isExposed()) {
    QTimer::singleShot(0, this, std::move(task));
    return;
  }
  if (window && whenShown_.empty()) window->installEventFilter(this);
  whenShown_.push_back(std::move(task));
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose && !whenShown_.empty() &&
      windowHandle()->isExposed()) {
    windowHandle()->removeEventFilter(this);
    for (std::function<void()>& task : std::exchange(whenShown_, {}))
      QTimer::singleShot(0, this, std::move(task));
    return false;
  }
  if (watched != lblDrop_ && watched != lblInfo_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (running_)
        drag->ignore();
      else
        drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (drop->mimeData() && HandleDrop(*drop->mimeData()))
        drop->acceptProposedAction();
      else
        drop->ignore();
      return true;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

}  // namespace morvi

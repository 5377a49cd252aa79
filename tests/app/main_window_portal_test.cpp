// The main window while the desktop portal waits for the person's answer: a fake portal on a
// session bus of the test's own holds its answer while the test acts on the window as a user
// would, through the window system's own queue (as input from the display arrives), and only
// then lets the portal answer. The window must have taken each action meanwhile; the run
// must end with its picture, its records and the settings file whole.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/messages.h"
#include "app/startup.h"
#include "dialogs/about_dialog.h"
#include "dialogs/save_option_dialog.h"
#include "output/wallpaper_quoting.h"
#include "profiles/wallpaper_record.h"
#include "tests/app/app_test_support.h"
#include "tests/output/desktop/desktop_fixture.h"
#include "tests/output/desktop/fake_portal.h"
#include "tests/support/qt_environment.h"
#include "tests/support/test_support.h"

// After the Qt headers it needs.
#include <qpa/qwindowsysteminterface.h>

MORVI_QT_TEST_ENVIRONMENT(QApplication);

namespace morvi::test {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::year_month_day kToday{2027y / std::chrono::May / 3d};

// The real wallpaper path, on the test's own desktop: the portal on the private bus.
class PortalDesktop : public DesktopService {
 public:
  explicit PortalDesktop(DesktopEnvironment env) : env_(std::move(env)) {}
  WallpaperResult SetWallpaper(const std::filesystem::path& file) override {
    last = morvi::SetWallpaper(file.native(), env_);
    return last;
  }
  bool OpenPreview(const std::filesystem::path&) override { return true; }
  WallpaperResult last;

 private:
  DesktopEnvironment env_;
};

// A click as the display sends it: queued, and taken by whichever event loop runs next.
void PostClick(QWidget* widget) {
  QWindow* window = widget->window()->windowHandle();
  const QPointF local = widget->mapTo(widget->window(), widget->rect().center());
  const QPointF global = window->mapToGlobal(local);
  QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
      window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
  QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
      window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}

// One thing the person does while the portal waits, and what shows that the window took it.
struct Step {
  std::function<void()> act;
  std::function<bool()> taken;
};

class WindowDuringPortalWait : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = desk_.Env("portal");
    bus_ = std::make_unique<PrivateSessionBus>(env_.vars);
    if (!bus_->running()) GTEST_SKIP() << bus_->error();
    env_.vars["DBUS_SESSION_BUS_ADDRESS"] = bus_->address();
    // Only a hang ends the wait: the portal answers once the test lets it.
    env_.portalTimeout = kHangDeadline;
    script_.held = true;
    portal_ = std::make_unique<PortalThread>(bus_->address(), true, script_);
    ASSERT_TRUE(portal_->Start());
    desktop_ = std::make_unique<PortalDesktop>(env_);

    WriteStyle(app_ / "a.style", "Alpha", "作者A", "説明A", kSmallLayout);
    WriteSettingsFile(app_ / "Morvi.ini", {{"SetWallPaper", "1"}});
    WritePicture(pictures_ / "red.bmp", 8, 6, Qt::red, "BMP");
    WritePicture(pictures_ / "blue.bmp", 8, 6, Qt::blue, "BMP");
    InitApplication(state_, LayoutBeside(app_.path().string()), kToday);
    MainWindowServices services;  // the window's own message boxes and pointer
    services.desktop = desktop_.get();
    services.documentsFolder = [this] { return docs_.path().string(); };
    services.today = [] { return kToday; };
    services.screenSize = [] { return QSize(200, 180); };
    services.monitors = [] { return MonitorLayout{}; };
    services.openWebPage = [](const std::string&) { return true; };
    window_ = std::make_unique<frmMain>(state_, services);
    ASSERT_TRUE(window_->chkWallpaper()->isChecked());
    window_->lblDrop()->installEventFilter(&paints_);
  }
  void TearDown() override {
    if (window_ && window_->About()) delete window_->About();
    window_.reset();
    portal_.reset();
    bus_.reset();
  }

  // Counts the paints of the drop area.
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  };

  // Drops `file` and runs the event loop until the run has ended. Once the portal has been
  // asked, each step is acted on and then waited for, one after the other, without running
  // the event loop from the test (only the window's own waits run it); the portal answers
  // when the steps are done, unless a step lets it earlier. What a message box says is kept,
  // and it is answered.
  void DropAndWait(const std::vector<Step>& steps, const char* file = "red.bmp") {
    std::size_t next = 0;
    bool acted = false;
    QTimer drive;
    QObject::connect(&drive, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown_.push_back(box->text().toStdString());
        boxPointers_.push_back(QGuiApplication::overrideCursor()
                                   ? QGuiApplication::overrideCursor()->shape()
                                   : Qt::CustomCursor);
        box->accept();
        return;
      }
      if (script_.asked == 0) return;
      if (waitPointer_ == Qt::CustomCursor && QGuiApplication::overrideCursor())
        waitPointer_ = QGuiApplication::overrideCursor()->shape();
      if (next < steps.size()) {
        if (!acted) {
          steps[next].act();
          acted = true;
        } else if (steps[next].taken()) {
          ++next;
          acted = false;
        }
        return;
      }
      if (script_.held) portal_->Release();
    });
    drive.start(5);
    ASSERT_TRUE(Drop(pictures_ / file));
    const auto deadline = std::chrono::steady_clock::now() + kHangDeadline;
    while (window_->Running() && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(window_->Running()) << "the run hung";
    // The last step may be the one that let the run go on.
    if (next + 1 == steps.size() && acted && steps[next].taken()) ++next;
    EXPECT_EQ(next, steps.size()) << "the window did not take every step while the portal waited";
  }

  // A drop as a file manager makes it; true when the window accepted it.
  bool Drop(const std::filesystem::path& file, bool* entered = nullptr) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_->lblDrop(), &enter);
    if (entered) *entered = enter.isAccepted();
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_->lblDrop(), &drop);
    return drop.isAccepted();
  }

  // What every case ends with: the red picture written whole, the wallpaper set by the
  // portal from Morvi's copy and noted, one saved message, and nothing half-written beside
  // the settings file.
  void ExpectTheRunCompleted(QColor colour = Qt::red) {
    const std::filesystem::path written = docs_ / "morvi.bmp";
    const QImage picture(QString::fromStdString(written.string()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(200, 180));
    EXPECT_EQ(picture.pixelColor(1, 1), colour);
    EXPECT_TRUE(desktop_->last.ok) << desktop_->last.reason;
    EXPECT_EQ(script_.asked, 1);
    ASSERT_EQ(desk_.Copies().size(), 1u);
    {
      const std::lock_guard<std::mutex> lock(script_.mutex);
      EXPECT_EQ(script_.uri.toStdString(), FileUri(desk_.Copies()[0]));
    }
    EXPECT_TRUE(LoadWallpaperRecord(app_ / "Morvi.ini", "portal").known);
    EXPECT_EQ(ReadSettingsFile(app_ / "Morvi.ini").at("SetWallPaper"), "1");
    EXPECT_EQ(FolderContents(app_.path()), (std::vector<std::string>{"Morvi.ini", "a.style"}));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find(messages::kSavedUnderNameAbove), std::string::npos) << shown_[0];
    // The hourglass while the run worked and waited; over its message box, the arrow.
    EXPECT_EQ(waitPointer_, Qt::WaitCursor);
    EXPECT_EQ(boxPointers_, std::vector<Qt::CursorShape>{Qt::ArrowCursor});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }

  // For another drop: the portal asked by nothing yet and holding its answer, no copy yet.
  void Reset() {
    std::filesystem::remove_all(desk_.wallpaperFolder());
    script_.asked = 0;
    script_.answered = 0;
    script_.held = true;
    shown_.clear();
    boxPointers_.clear();
    waitPointer_ = Qt::CustomCursor;
  }

  FakeDesktop desk_;
  DesktopEnvironment env_;
  std::unique_ptr<PrivateSessionBus> bus_;
  PortalScript script_;
  std::unique_ptr<PortalThread> portal_;
  std::unique_ptr<PortalDesktop> desktop_;
  TempDir app_, docs_, pictures_;
  AppState state_;
  std::unique_ptr<frmMain> window_;
  PaintCounter paints_;
  std::vector<std::string> shown_;
  std::vector<Qt::CursorShape> boxPointers_;
  Qt::CursorShape waitPointer_ = Qt::CustomCursor;  // none seen yet
};

TEST_F(WindowDuringPortalWait, RepaintsAndTakesClicks) {
  int paintsBefore = 0;
  DropAndWait({
      {[&] {
         paintsBefore = paints_.paints;
         window_->lblDrop()->update();
       },
       [&] { return paints_.paints > paintsBefore; }},
      {[&] { PostClick(window_->cmdHelp()); }, [&] { return window_->About() != nullptr; }},
      {[&] { PostClick(window_->chkPreview()); },
       [&] { return window_->chkPreview()->isChecked(); }},
  });
  ExpectTheRunCompleted();
  EXPECT_TRUE(window_->isVisible());
}

// A second picture dropped meanwhile is refused without a word: the drag shows it cannot
// land, nothing is queued, and the picture is the first drop's. Once the run has ended, the
// next drop is taken.
TEST_F(WindowDuringPortalWait, RefusesASecondDropAndQueuesNothing) {
  bool entered = true, accepted = true;
  DropAndWait({{[&] { accepted = Drop(pictures_ / "blue.bmp", &entered); }, [] { return true; }}});
  EXPECT_FALSE(entered);
  EXPECT_FALSE(accepted);
  ExpectTheRunCompleted();
  Reset();
  DropAndWait({}, "blue.bmp");
  ExpectTheRunCompleted(Qt::blue);
}

// Closed by the window manager or by "閉じる" meanwhile: the window goes at once, the run
// still gets the portal's answer and writes its records, and the window closes after it.
TEST_F(WindowDuringPortalWait, ClosedMeanwhileItGoesAndTheRunEndsWhole) {
  struct Case {
    const char* how;
    std::function<void(frmMain&)> close;
  };
  const std::vector<Case> cases{
      {"the window manager",
       [](frmMain& w) {
         QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
             w.windowHandle());
       }},
      {"閉じる", [](frmMain& w) { PostClick(w.cmdOK()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    int closes = 0;
    struct CloseCounter : QObject {
      int* closes;
      explicit CloseCounter(int* count) : closes(count) {}
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) ++*closes;
        return false;
      }
    } counter(&closes);
    window_->installEventFilter(&counter);
    DropAndWait({{[&] { c.close(*window_); },
                  [&] { return !window_->isVisible() && window_->Running(); }}});
    ExpectTheRunCompleted();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(closes, 2);  // the person's, then the window's own once the run had ended
    window_->removeEventFilter(&counter);
    window_->show();
    Reset();
  }
}

// The options dialog opened meanwhile shows the ordinary pointer; the portal's answer that
// comes while it is open is taken once it closes; what it stores is kept beside the run's
// records.
TEST_F(WindowDuringPortalWait, TheOptionsDialogMeanwhileLosesNothing) {
  auto dialog = [] { return dynamic_cast<frmSaveOption*>(QApplication::activeModalWidget()); };
  Qt::CursorShape dialogPointer = Qt::CustomCursor;
  DropAndWait({
      {[&] { PostClick(window_->cmdSaveOption()); }, [&] { return dialog() != nullptr; }},
      {[&] {
         dialogPointer = QGuiApplication::overrideCursor()->shape();
         portal_->Release();
       },
       [&] { return script_.answered == 1; }},
      {[&] {
         dialog()->optSaveType(1)->setChecked(true);
         PostClick(dialog()->cmdFunction(1));  // 登録
       },
       [&] { return dialog() == nullptr; }},
  });
  EXPECT_EQ(dialogPointer, Qt::ArrowCursor);
  ExpectTheRunCompleted();
  EXPECT_EQ(ReadSettingsFile(app_ / "Morvi.ini").at("PictureType"), "1");
  EXPECT_EQ(state_.settings.PictureType, 1);
  EXPECT_FALSE(window_->chkWallpaper()->isEnabled());
}

}  // namespace
}  // namespace morvi::test

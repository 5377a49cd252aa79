// The desktop portal's Wallpaper interface, against a fake portal on a session bus of the
// test's own (xdg-desktop-portal's Wallpaper needs a desktop backend such as GNOME's, which
// cannot run here). The fake answers the way xdg-desktop-portal does: a request handle at
// once, the Response signal later, sent to the caller's connection only.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QVariantMap>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "output/desktop.h"
#include "output/wallpaper_quoting.h"
#include "tests/output/desktop/desktop_fixture.h"
#include "tests/support/qt_environment.h"

MORVI_QT_TEST_ENVIRONMENT(QCoreApplication);

namespace morvi {
namespace {

using namespace std::chrono_literals;

// What the fake is to answer, and what it was asked; shared with the test's thread.
struct PortalScript {
  std::atomic<int> answer{0};  // the response code; -1: never answers
  std::atomic<int> delayMs{50};
  std::mutex mutex;
  QString uri;
  QVariantMap options;
};

class FakePortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Wallpaper")
  Q_PROPERTY(uint version READ version)

 public:
  explicit FakePortal(PortalScript& script) : script_(script) {}
  uint version() const { return 1; }

 public slots:
  QDBusObjectPath SetWallpaperURI(const QString&, const QString& file, const QVariantMap& opts) {
    {
      const std::lock_guard<std::mutex> lock(script_.mutex);
      script_.uri = file;
      script_.options = opts;
    }
    const int answer = script_.answer;
    const int delayMs = script_.delayMs;
    QString sender = message().service();
    QString id = sender.mid(1).replace('.', '_');
    const QString handle = "/org/freedesktop/portal/desktop/request/" + id + "/" +
                           opts.value("handle_token").toString();
    if (answer >= 0) {
      const uint code = static_cast<uint>(answer);
      // Sent to the caller alone, as xdg-desktop-portal does.
      QDBusConnection bus = connection();
      QTimer::singleShot(delayMs, this, [bus, sender, handle, code]() mutable {
        QDBusMessage response = QDBusMessage::createTargetedSignal(
            sender, handle, "org.freedesktop.portal.Request", "Response");
        response << code << QVariantMap();
        bus.send(response);
      });
    }
    return QDBusObjectPath(handle);
  }

 private:
  PortalScript& script_;
};

// The fake portal runs on a thread of its own, as a real one runs in a process of its own:
// the backend's blocking calls must not hold up its answers.
class PortalThread : public QThread {
 public:
  PortalThread(std::string address, bool wallpaper, PortalScript& script)
      : address_(std::move(address)), wallpaper_(wallpaper), script_(script) {}
  ~PortalThread() override {
    quit();
    wait();
  }
  bool Start() {
    start();
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return state_ != 0; });
    return state_ == 1;
  }

 protected:
  void run() override {
    bool ok;
    {
      QDBusConnection bus =
          QDBusConnection::connectToBus(QString::fromStdString(address_), "fake-portal");
      FakePortal portal(script_);
      ok = bus.isConnected() && bus.registerService("org.freedesktop.portal.Desktop") &&
           (!wallpaper_ || bus.registerObject("/org/freedesktop/portal/desktop", &portal,
                                              QDBusConnection::ExportAllSlots |
                                                  QDBusConnection::ExportAllProperties));
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        state_ = ok ? 1 : 2;
      }
      ready_.notify_all();
      if (ok) exec();
    }
    QDBusConnection::disconnectFromBus("fake-portal");
  }

 private:
  std::string address_;
  bool wallpaper_;
  PortalScript& script_;
  std::mutex mutex_;
  std::condition_variable ready_;
  int state_ = 0;  // 1 serving, 2 failed
};

class PortalWallpaper : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = desk_.Env("portal");
    bus_ = std::make_unique<test::PrivateSessionBus>(env_.vars);
    if (!bus_->running()) GTEST_SKIP() << bus_->error();
    env_.vars["DBUS_SESSION_BUS_ADDRESS"] = bus_->address();
    env_.portalTimeout = 1500ms;
  }
  void TearDown() override {
    portal_.reset();
    bus_.reset();
  }
  // The fake takes the portal's name; without `wallpaper` it has no Wallpaper interface.
  void StartPortal(bool wallpaper = true) {
    portal_ = std::make_unique<PortalThread>(bus_->address(), wallpaper, script_);
    ASSERT_TRUE(portal_->Start());
  }

  test::FakeDesktop desk_;
  DesktopEnvironment env_;
  std::unique_ptr<test::PrivateSessionBus> bus_;
  PortalScript script_;
  std::unique_ptr<PortalThread> portal_;
};

TEST_F(PortalWallpaper, SucceedsOnlyWhenThePortalAnswersYes) {
  StartPortal();
  const WallpaperResult result = SetWallpaper(desk_.picture().string(), env_);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.backend, "portal");
  ASSERT_EQ(desk_.Copies().size(), 1u);
  const std::lock_guard<std::mutex> lock(script_.mutex);
  EXPECT_EQ(script_.uri.toStdString(), FileUri(desk_.Copies()[0]));
  EXPECT_EQ(script_.options.value("show-preview").toBool(), false);
  EXPECT_EQ(script_.options.value("set-on").toString(), "background");
}

TEST_F(PortalWallpaper, ADenialOrNoAnswerIsAFailureAndKeepsNoCopy) {
  StartPortal();
  struct Case {
    int answer;
    int delayMs;
    std::string reasonHas;
    WallpaperProblem problem;  // what the message says
  };
  const std::vector<Case> cases{
      {1, 50, "declined", WallpaperProblem::PortalDeclined},
      {2, 50, "response 2", WallpaperProblem::PortalRefused},
      {-1, 0, "did not answer within 1 s", WallpaperProblem::PortalNoAnswer},
      {0, 3000, "did not answer", WallpaperProblem::PortalNoAnswer},  // a yes after the limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reasonHas);
    script_.answer = c.answer;
    script_.delayMs = c.delayMs;
    const WallpaperResult result = SetWallpaper(desk_.picture().string(), env_);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.unsupported);
    EXPECT_NE(result.reason.find(c.reasonHas), std::string::npos) << result.reason;
    EXPECT_EQ(result.problem, c.problem);
    EXPECT_TRUE(desk_.Copies().empty());
  }
}

TEST_F(PortalWallpaper, APortalWithoutTheInterfaceOrNoneIsUnsupported) {
  const WallpaperResult none = SetWallpaper(desk_.picture().string(), env_);
  EXPECT_FALSE(none.ok);
  EXPECT_TRUE(none.unsupported) << none.reason;
  StartPortal(false);
  const WallpaperResult without = SetWallpaper(desk_.picture().string(), env_);
  EXPECT_FALSE(without.ok);
  EXPECT_TRUE(without.unsupported) << without.reason;
  EXPECT_NE(without.reason.find("Wallpaper interface"), std::string::npos) << without.reason;
  EXPECT_EQ(without.problem, WallpaperProblem::NoPortal);
  env_.vars["DBUS_SESSION_BUS_ADDRESS"] = "disabled:";
  const WallpaperResult noBus = SetWallpaper(desk_.picture().string(), env_);
  EXPECT_TRUE(noBus.unsupported);
  EXPECT_EQ(noBus.problem, WallpaperProblem::NoSessionBus);
}

}  // namespace
}  // namespace morvi

#include "desktop_portal_test.moc"

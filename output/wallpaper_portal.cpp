// The XDG desktop portal's Wallpaper interface, over D-Bus. The portal knows no picture
// option (desktops show it zoomed), so it is only the fallback. Its answer comes later, as the
// Response signal of a request object, and only to the caller's own connection: so the call
// and the wait happen here, on a connection of our own, not through a tool.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <atomic>

#include "output/wallpaper_backends.h"
#include "output/wallpaper_quoting.h"

namespace morvi::wallpaper {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRequest = "org.freedesktop.portal.Request";

// Catches the request's Response and ends the wait.
class ResponseWaiter : public QObject {
  Q_OBJECT
 public:
  explicit ResponseWaiter(QEventLoop& loop) : loop_(loop) {}
  bool answered = false;
  uint response = 2;

 public slots:
  void OnResponse(uint code, const QVariantMap&) {
    answered = true;
    response = code;
    loop_.quit();
  }

 private:
  QEventLoop& loop_;
};

// The request handle the portal will use for `token`: the caller's unique name without ':',
// '.' as '_'.
QString RequestPath(const QDBusConnection& bus, const QString& token) {
  QString sender = bus.baseService();
  sender.remove(0, 1);
  sender.replace('.', '_');
  return QString::fromLatin1(kPortalPath) + "/request/" + sender + "/" + token;
}

// The reply to `message`, or the bus's error once `timeoutMs` has passed without one.
QDBusMessage CallWithEvents(QDBusConnection& bus, const QDBusMessage& message, int timeoutMs) {
  const QDBusPendingCall pending = bus.asyncCall(message, timeoutMs);
  if (!pending.isFinished()) {
    QEventLoop loop;
    // A call that finished meanwhile is still signalled, from the loop.
    const QDBusPendingCallWatcher watcher(pending);
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // The bus ends the call with an error at the timeout, if the portal does not.
    loop.exec();
  }
  if (!pending.isFinished())  // the application is quitting
    return QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                                     QStringLiteral("the application quit before the reply"));
  return pending.reply();
}

class PortalBackend : public ToolBackend {
 public:
  using ToolBackend::ToolBackend;
  WallpaperDesktop Desktop() const override { return WallpaperDesktop::Portal; }

  WallpaperResult Apply(const std::filesystem::path& file) const override {
    const std::string address = env().Get("DBUS_SESSION_BUS_ADDRESS");
    if (address.empty() || address.rfind("disabled:", 0) == 0)
      return Unsupported(WallpaperProblem::NoSessionBus,
                         "no session bus, so the desktop portal cannot be asked");
    if (!QCoreApplication::instance())
      return Failed("the desktop portal's answer needs a running application");
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("morvi-portal-%1").arg(++serial);
    WallpaperResult result =
        Ask(QDBusConnection::connectToBus(QString::fromStdString(address), name), file);
    QDBusConnection::disconnectFromBus(name);
    return result;
  }

 private:
  WallpaperResult Ask(QDBusConnection bus, const std::filesystem::path& file) const {
    if (!bus.isConnected())
      return Unsupported(
          WallpaperProblem::NoSessionBus,
          "the session bus cannot be reached: " + bus.lastError().message().toStdString());
    const int timeout = static_cast<int>(env().toolTimeout.count());
    // Not every portal backend has the Wallpaper interface; its version property tells.
    QDBusMessage probe = QDBusMessage::createMethodCall(kPortal, kPortalPath,
                                                        "org.freedesktop.DBus.Properties", "Get");
    probe << QStringLiteral("org.freedesktop.portal.Wallpaper") << QStringLiteral("version");
    const QDBusMessage version = CallWithEvents(bus, probe, timeout);
    if (version.type() != QDBusMessage::ReplyMessage)
      return Unsupported(
          WallpaperProblem::NoPortal,
          "no desktop portal with a Wallpaper interface: " + version.errorMessage().toStdString());

    // Listen before asking: the answer may come before the call returns.
    static std::atomic<int> tokens{0};
    const QString token =
        QStringLiteral("morvi%1_%2").arg(QCoreApplication::applicationPid()).arg(++tokens);
    QEventLoop loop;
    ResponseWaiter waiter(loop);
    QString handle = RequestPath(bus, token);
    bus.connect(kPortal, handle, kRequest, "Response", &waiter,
                SLOT(OnResponse(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortal, kPortalPath, "org.freedesktop.portal.Wallpaper", "SetWallpaperURI");
    QVariantMap options;
    options.insert("handle_token", token);
    options.insert("show-preview", false);
    options.insert("set-on", QStringLiteral("background"));
    call << QString() << QString::fromStdString(FileUri(file)) << options;
    const QDBusMessage reply = CallWithEvents(bus, call, timeout);
    if (reply.type() != QDBusMessage::ReplyMessage)
      return Failed(
          WallpaperProblem::PortalRefused, {},
          "the desktop portal refused the wallpaper: " + reply.errorMessage().toStdString());
    // A portal older than handle tokens names its own request object.
    const QString given = reply.arguments().value(0).value<QDBusObjectPath>().path();
    if (!waiter.answered && !given.isEmpty() && given != handle) {
      bus.disconnect(kPortal, handle, kRequest, "Response", &waiter,
                     SLOT(OnResponse(uint, QVariantMap)));
      handle = given;
      bus.connect(kPortal, handle, kRequest, "Response", &waiter,
                  SLOT(OnResponse(uint, QVariantMap)));
    }
    if (!waiter.answered) {
      // The portal may show a consent dialog first: up to portalTimeout for the person.
      QTimer::singleShot(env().portalTimeout, &loop, &QEventLoop::quit);
      loop.exec();
    }
    if (!waiter.answered) {
      QDBusMessage close = QDBusMessage::createMethodCall(kPortal, handle, kRequest, "Close");
      bus.call(close, QDBus::NoBlock);
      return Failed(WallpaperProblem::PortalNoAnswer, {},
                    "the desktop portal did not answer within " +
                        std::to_string(env().portalTimeout.count() / 1000) + " s");
    }
    if (waiter.response == 1)
      return Failed(WallpaperProblem::PortalDeclined, {},
                    "the wallpaper was declined in the portal's dialog");
    if (waiter.response != 0)
      return Failed(WallpaperProblem::PortalRefused, {},
                    "the desktop portal did not set the wallpaper (response " +
                        std::to_string(waiter.response) + ")");
    return Ok();
  }
};

}  // namespace

std::unique_ptr<WallpaperBackend> MakePortalBackend(const DesktopEnvironment& env) {
  return std::make_unique<PortalBackend>(env);
}

}  // namespace morvi::wallpaper

#include "wallpaper_portal.moc"

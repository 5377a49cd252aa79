#include "tests/output/desktop/fake_portal.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

namespace morvi::test {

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
    // Counted after the values are stored, so that a new count does not announce a request whose
    // details are still missing.
    ++script_.asked;
    const int answer = script_.answer;
    QString sender = message().service();
    // Caller ":1.42" becomes "1_42" in the request path, as D-Bus paths allow no dots.
    QString id = sender.mid(1).replace('.', '_');
    const QString handle = "/org/freedesktop/portal/desktop/request/" + id + "/" +
                           opts.value("handle_token").toString();
    // A negative answer means that no Response is ever sent.
    if (answer >= 0) {
      // Sent to the caller alone, as xdg-desktop-portal does.
      auto send = [this, bus = connection(), sender, handle, code = static_cast<uint>(answer)] {
        QDBusMessage response = QDBusMessage::createTargetedSignal(
            sender, handle, "org.freedesktop.portal.Request", "Response");
        response << code << QVariantMap();
        QDBusConnection(bus).send(response);
        ++script_.answered;
      };
      if (script_.held)
        held_.push_back(send);
      else
        QTimer::singleShot(script_.delayMs.load(), this, send);
    }
    return QDBusObjectPath(handle);
  }

  void SendHeld() {
    for (const std::function<void()>& send : std::exchange(held_, {})) send();
  }

 private:
  PortalScript& script_;
  std::vector<std::function<void()>> held_;
};

PortalThread::PortalThread(std::string address, bool wallpaper, PortalScript& script)
    : address_(std::move(address)), wallpaper_(wallpaper), script_(script) {}

PortalThread::~PortalThread() {
  quit();
  wait();
}

bool PortalThread::Start() {
  start();
  std::unique_lock<std::mutex> lock(mutex_);
  // state_ is 0 until run() decides, then 1 for serving or 2 for failed.
  ready_.wait(lock, [this] { return state_ != 0; });
  return state_ == 1;
}

void PortalThread::Release() {
  script_.held = false;
  const std::lock_guard<std::mutex> lock(mutex_);
  // Queued to the portal's thread, so held_ is touched by that thread alone.
  if (portal_) QMetaObject::invokeMethod(portal_, [portal = portal_] { portal->SendHeld(); });
}

void PortalThread::run() {
  {
    QDBusConnection bus =
        QDBusConnection::connectToBus(QString::fromStdString(address_), "fake-portal");
    FakePortal portal(script_);
    const bool ok = bus.isConnected() && bus.registerService("org.freedesktop.portal.Desktop") &&
                    (!wallpaper_ || bus.registerObject("/org/freedesktop/portal/desktop", &portal,
                                                       QDBusConnection::ExportAllSlots |
                                                           QDBusConnection::ExportAllProperties));
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      state_ = ok ? 1 : 2;
      if (ok) portal_ = &portal;
    }
    ready_.notify_all();
    if (ok) exec();
    // Clearing the pointer under the lock, before `portal` is destroyed, keeps Release() from
    // using a dead object.
    const std::lock_guard<std::mutex> lock(mutex_);
    portal_ = nullptr;
  }
  QDBusConnection::disconnectFromBus("fake-portal");
}

}  // namespace morvi::test

#include "fake_portal.moc"

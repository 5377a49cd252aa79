#include "app/local_environment.h"

#include <QGuiApplication>
#include <QScreen>

#include "output/monitor_query.h"

namespace morvi {

QSize PhysicalScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QString platform = QGuiApplication::platformName();
  if (!screen || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
    return QSize(1920, 1080);
  const QSize size = screen->geometry().size();
  const double ratio = screen->devicePixelRatio();
  return QSize(qRound(size.width() * ratio), qRound(size.height() * ratio));
}

MonitorLayout DetectMonitors(const DesktopEnvironment& env) {
  if (!env.Get("SWAYSOCK").empty())
    if (MonitorLayout outputs = DesktopMonitors(env); !outputs.empty())
      return WithoutMirrors(std::move(outputs));
  const QString platform = QGuiApplication::platformName();
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
      platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
    if (MonitorLayout screens = QtScreenMonitors(); !screens.empty())
      return WithoutMirrors(std::move(screens));
  return WithoutMirrors(DesktopMonitors(env));
}

MonitorLayout QtScreenMonitors() {
  MonitorLayout screens;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return screens;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect g = screen->geometry();
    Monitor m = PhysicalScreen(screen->name().toStdString(), g.x(), g.y(), g.width(), g.height(),
                               screen->devicePixelRatio());
    if (screen == primary)
      screens.insert(screens.begin(), std::move(m));
    else
      screens.push_back(std::move(m));
  }
  return screens;
}

}  // namespace morvi

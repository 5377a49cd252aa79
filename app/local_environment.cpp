#include "app/local_environment.h"

#include <QDate>
#include <QGuiApplication>
#include <QScreen>

namespace morvi {

std::chrono::year_month_day LocalToday() {
  const QDate d = QDate::currentDate();
  return std::chrono::year_month_day{std::chrono::year{d.year()},
                                     std::chrono::month{static_cast<unsigned>(d.month())},
                                     std::chrono::day{static_cast<unsigned>(d.day())}};
}

QSize PhysicalScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QString platform = QGuiApplication::platformName();
  if (!screen || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
    return QSize(1920, 1080);
  const QSize size = screen->geometry().size();
  const double ratio = screen->devicePixelRatio();
  return QSize(qRound(size.width() * ratio), qRound(size.height() * ratio));
}

}  // namespace morvi

// A helper of monitor_detection_test: prints Qt's screens as QtScreenMonitors sees them, on
// whatever platform and scale factor its environment names.

#include <QGuiApplication>
#include <iostream>

#include "app/local_environment.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  for (const morvi::Monitor& m : morvi::QtScreenMonitors())
    std::cout << morvi::MonitorListText({m}) << '\t' << m.name << '\n';
  return 0;
}

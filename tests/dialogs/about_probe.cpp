// A helper of dialogs_test: prints where the About dialog's client area opens, as
// "X,Y WxH", on whatever platform and screens its environment names.

#include <QApplication>
#include <iostream>

#include "dialogs/about_dialog.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  morvi::frmAbout about([](const std::string&) { return true; });
  const QRect placed = about.geometry();
  std::cout << placed.x() << ',' << placed.y() << ' ' << placed.width() << 'x' << placed.height()
            << '\n';
  return 0;
}

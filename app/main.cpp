// morvi: the program a person uses. Start-up loads the settings, the default style and the
// holiday table, then shows the main window; the program ends when its last window closes.

#include <QApplication>

#include "app/app_paths.h"
#include "app/local_environment.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "dialogs/message_box.h"
#include "dialogs/ui_metrics.h"

namespace morvi {
namespace {

int Main() {
  AppState state;
  const StartupReport report = InitApplication(state, ApplicationFolder(), LocalToday());
  frmMain window(state);  // InitMainWindow shows it
  // The holiday file's message stands over the main window, which is up by now.
  if (report.holidayMessage) ShowMessageBox(&window, MessageIcon::Error, *report.holidayMessage);
  return QApplication::exec();
}

}  // namespace
}  // namespace morvi

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("morvi"));
  QGuiApplication::setDesktopFileName(QStringLiteral("morvi"));
  QApplication::setFont(morvi::UiFont());
  // The About dialog has no owner: closing the main window leaves it, and the program, open.
  QApplication::setQuitOnLastWindowClosed(true);
  return morvi::Main();
}

// morvi: the program a person uses. Start-up loads the settings, the default style and the
// holiday table, then shows the main window; the program ends when its last window closes.

#include <QApplication>
#include <string>
#include <vector>

#include "app/local_environment.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "dialogs/message_box.h"
#include "dialogs/ui_metrics.h"

namespace morvi {
namespace {

int Main(const std::vector<std::string>& files) {
  AppState state;
  const StartupReport report = InitApplication(state, ProcessAppLayout(), LocalToday());
  frmMain window(state);  // InitMainWindow shows it
  // The holiday file's message stands over the main window, which is up by now.
  if (report.holidayMessage) ShowMessageBox(&window, MessageIcon::Error, *report.holidayMessage);
  // "Open with": a picture handed over at start runs as if it had been dropped.
  window.OpenArguments(files);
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
  // argc and argv as QApplication left them: its own options taken out, file names as bytes.
  return morvi::Main(morvi::FileArguments(argc, argv));
}

// morvi: the program a person uses. Start-up loads the settings, the default style and the
// holiday table, then shows the main window; the program ends when its last window closes.

#include <QApplication>
#include <cstdio>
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
  window.WhenShown([&window, &report, &files] {
    // The holiday file's message stands over the main window, once it has been placed.
    if (report.holidayMessage) ShowMessageBox(&window, MessageIcon::Error, *report.holidayMessage);
    // "Open with": a picture handed over at start runs as if it had been dropped.
    window.OpenArguments(files);
  });
  return QApplication::exec();
}

}  // namespace
}  // namespace morvi

constexpr const char* kUsage =
    "Usage: morvi [PICTURE]\n"
    "\n"
    "Opens the Morvi window. A BMP or JPEG PICTURE is made into the calendar picture at once,\n"
    "as if it had been dropped onto the window. morvi-cli does the same without a window.\n"
    "\n"
    "使い方: morvi [画像ファイル]\n"
    "画像ファイルを指定すると、ウィンドウにドロップしたときと同じように処理します。\n";

int main(int argc, char** argv) {
  // Before QApplication: usage needs no display.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("morvi"));
  QGuiApplication::setDesktopFileName(QStringLiteral("morvi"));
  QApplication::setFont(morvi::UiFont());
  // The About dialog has no owner: closing the main window leaves it, and the program, open.
  QApplication::setQuitOnLastWindowClosed(true);
  // argc and argv as QApplication left them: its own options taken out, file names as bytes.
  return morvi::Main(morvi::FileArguments(argc, argv));
}

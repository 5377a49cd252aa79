// morvi: the program a person uses. Start-up loads the settings, the default style and the
// holiday table, then shows the main window; the program ends when its last window closes.

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/local_environment.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "dialogs/message_box.h"
#include "dialogs/ui_metrics.h"
#include "profiles/state_lock.h"

namespace morvi {
namespace {

int Main(const std::vector<std::string>& files) {
  // Everything runs on the window's thread: another run's lock (a refresh writing, or a
  // process that keeps it) is waited for only a moment, then the write says so.
  SetStateLockPatience(std::chrono::milliseconds(250));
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
    "  --help       show this text\n"
    "  --version    show the program's version\n"
    "  --           the next arguments are pictures, even if they start with '-'\n"
    "\n"
    "使い方: morvi [画像ファイル]\n"
    "画像ファイルを指定すると、ウィンドウにドロップしたときと同じように処理します。\n";

int main(int argc, char** argv) {
  // Before QApplication: usage and version need no display.
  const morvi::ProgramArguments asked = morvi::ParseProgramArguments(argc, argv);
  if (asked.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (asked.version) {
    std::fputs("morvi " MORVI_VERSION "\n", stdout);
    return 0;
  }
  QApplication app(argc, argv);
  // argc and argv as QApplication left them: its own options taken out, file names as bytes.
  const morvi::ProgramArguments given = morvi::ParseProgramArguments(argc, argv);
  if (!given.unknown.empty()) {
    std::fprintf(stderr, "morvi: unknown option: %s\n\n%s", given.unknown.c_str(), kUsage);
    return 2;
  }
  QApplication::setApplicationName(QStringLiteral("morvi"));
  QGuiApplication::setDesktopFileName(QStringLiteral("morvi"));
  QApplication::setFont(morvi::UiFont());
  // The About dialog has no owner: closing the main window leaves it, and the program, open.
  QApplication::setQuitOnLastWindowClosed(true);
  return morvi::Main(given.files);
}

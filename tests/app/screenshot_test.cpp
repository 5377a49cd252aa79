// Screenshots of the three windows with the shipped data files, saved as PNG build artefacts
// (screenshots/<platform>/ in the build folder) for a person to look at. Run offscreen and,
// where xvfb-run is installed, on an X server.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <chrono>
#include <filesystem>
#include <string>

#include "app/main_window.h"
#include "app/startup.h"
#include "dialogs/about_dialog.h"
#include "dialogs/save_option_dialog.h"
#include "tests/app/app_test_support.h"
#include "tests/support/qt_environment.h"
#include "tests/support/test_support.h"

MORVI_QT_TEST_ENVIRONMENT(QApplication);

namespace morvi::test {
namespace {

using namespace std::chrono_literals;

// screenshots/<platform>, or screenshots/<platform>-<scale>x under QT_SCALE_FACTOR.
std::filesystem::path ShotFolder() {
  std::string name = QGuiApplication::platformName().toStdString();
  const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
  if (!scale.isEmpty() && scale != "1") name += "-" + scale.toStdString() + "x";
  const std::filesystem::path folder = std::filesystem::path(MORVI_SCREENSHOT_DIR) / name;
  std::filesystem::create_directories(folder);
  return folder;
}

void Save(QWidget& widget, const char* name) {
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  const QImage shot = widget.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), widget.size() * widget.devicePixelRatio());
  const std::filesystem::path file = ShotFolder() / name;
  ASSERT_TRUE(shot.save(QString::fromStdString(file.string()), "PNG")) << file;
  // Not a blank picture: the window's texts are on it.
  int dark = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) dark += qGray(shot.pixel(x, y)) < 96;
  EXPECT_GT(dark, 500) << file;
}

TEST(Screenshots, MainWindowOptionsAndAbout) {
  TempDir app, docs;
  for (const auto& entry : std::filesystem::directory_iterator(SourceDataDir()))
    std::filesystem::copy_file(entry.path(), app / entry.path().filename().string());
  AppState state;
  InitApplication(state, app.path().string(), 2027y / std::chrono::April / 15d);
  EventLog log;
  RecordingReporter reporter(log);
  RecordingDesktop desktop(log);
  MainWindowServices services;
  services.reporter = &reporter;
  services.desktop = &desktop;
  services.documentsFolder = [&] { return docs.path().string(); };
  services.screenSize = [] { return QSize(1920, 1080); };
  services.openWebPage = [](const std::string&) { return true; };
  frmMain window(state, services);
  Save(window, "main-window.png");

  frmSaveOption options(state.settings, state.SettingsPath, &window);
  options.show();
  Save(options, "options-dialog.png");
  options.close();

  window.OnHelp();
  ASSERT_NE(window.About(), nullptr);
  Save(*window.About(), "about-dialog.png");
  // The icon is drawn at the screen's pixel density, not a 32 px picture blown up.
  const QPixmap icon = window.About()->picIcon()->pixmap();
  EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(32, 32));
  EXPECT_EQ(icon.devicePixelRatio(), window.About()->devicePixelRatioF());
  EXPECT_EQ(icon.size(), QSize(32, 32) * window.About()->devicePixelRatioF());
  delete window.About();
}

}  // namespace
}  // namespace morvi::test

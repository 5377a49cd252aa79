// main of output_desktop_xcb_tests: a QGuiApplication on the xcb platform, on an Xvfb server
// of its own, so that QDesktopServices opens URLs as it does on a desktop.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QProcess xvfb;
  std::unique_ptr<QGuiApplication> app;
  if (!GTEST_FLAG_GET(list_tests)) {
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("64x48x24")});
    if (xvfb.waitForStarted(5000)) {
      while (!xvfb.canReadLine() && xvfb.waitForReadyRead(10000)) {
      }
      const QByteArray display = xvfb.readLine().trimmed();
      if (!display.isEmpty()) {
        ::setenv("DISPLAY", (":" + display).constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        app = std::make_unique<QGuiApplication>(argc, argv);
      }
    }
  }
  const int status = RUN_ALL_TESTS();
  app.reset();
  if (xvfb.state() != QProcess::NotRunning) {
    xvfb.kill();
    xvfb.waitForFinished(5000);
  }
  return status;
}

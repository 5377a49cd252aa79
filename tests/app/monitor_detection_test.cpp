// Qt's screens in physical pixels at 1x, 1.25x, 1.5x and 2x: several screens through the
// offscreen platform's screen configuration, and one real X screen on Xvfb.

#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace morvi::test {
namespace {

ProgramRun Probe(const std::string& platform, const std::string& scale,
                 const std::vector<std::string>& env = {}) {
  std::vector<std::string> vars{"QT_QPA_PLATFORM=" + platform, "QT_SCALE_FACTOR=" + scale,
                                "QT_ENABLE_HIGHDPI_SCALING=1"};
  vars.insert(vars.end(), env.begin(), env.end());
  return RunProgram(BinDir() / "screen_probe", {}, vars);
}

// A landscape monitor with a portrait one to its right, the second at twice the density.
constexpr const char* kScreens = R"({ "screens": [
  { "name": "L", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96,
    "logicalBaseDpi": 96, "dpr": 1 },
  { "name": "P", "x": 1920, "y": 0, "width": 540, "height": 960, "logicalDpi": 96,
    "logicalBaseDpi": 96, "dpr": 2 } ] })";

TEST(QtScreens, PhysicalPixelsAtEveryScale) {
  TempDir dir;
  WriteFile(dir / "screens.json", kScreens);
  const std::string platform = "offscreen:configfile=" + (dir / "screens.json").string();
  struct Case {
    const char *scale, *out;
  };
  for (const Case& c : {Case{"1", "1920x1080+0+0\tL\n1080x1920+1920+0@2\tP\n"},
                        Case{"1.25", "1920x1080+0+0@1.25\tL\n1080x1920+1920+0@2.5\tP\n"},
                        Case{"1.5", "1920x1080+0+0@1.5\tL\n1080x1920+1920+0@3\tP\n"},
                        Case{"2", "1920x1080+0+0@2\tL\n1080x1920+1920+0@4\tP\n"}}) {
    const ProgramRun run = Probe(platform, c.scale);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The scale factor shrinks the logical sizes; the physical ones stay, and each screen
    // keeps its pixel ratio, the calendar's scale.
    EXPECT_EQ(run.out, c.out) << "scale " << c.scale;
  }
}

TEST(QtScreens, OneXvfbScreenAtEveryScale) {
  QProcess xvfb;
  xvfb.start(QStringLiteral("Xvfb"),
             {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
              QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
              QStringLiteral("3000x1920x24")});
  if (!xvfb.waitForStarted(5000)) GTEST_SKIP() << "Xvfb cannot be started here";
  while (!xvfb.canReadLine() && xvfb.waitForReadyRead(10000)) {
  }
  const std::string display = xvfb.readLine().trimmed().toStdString();
  if (display.empty()) {
    xvfb.kill();
    xvfb.waitForFinished();
    GTEST_SKIP() << "Xvfb did not start: " << xvfb.readAllStandardError().toStdString();
  }
  for (const std::string scale : {"1", "1.25", "1.5", "2"}) {
    const ProgramRun run = Probe("xcb", scale, {"DISPLAY=:" + display});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\t')),
              "3000x1920+0+0" + (scale == "1" ? "" : "@" + scale))
        << "scale " << scale;
  }
  xvfb.kill();
  xvfb.waitForFinished();
}

}  // namespace
}  // namespace morvi::test

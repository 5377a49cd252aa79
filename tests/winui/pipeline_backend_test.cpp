// The Windows window's backend on the real drop pipeline: what the window shows at start and
// a drop of its controls' values, which writes the picture and saves the two switches, with
// every message and the busy pointer handed back to the window.

#include "winui/pipeline_backend.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <chrono>
#include <string>
#include <vector>

#include "tests/app/app_test_support.h"
#include "tests/support/qt_environment.h"
#include "tests/support/test_support.h"

MORVI_QT_TEST_ENVIRONMENT(QGuiApplication);

namespace morvi::test {
namespace {

using namespace std::chrono_literals;

class WindowLog : public WindowReporter {
 public:
  void ShowMessage(MessageIcon icon, const std::string& text) override {
    events.push_back("message " + std::to_string(static_cast<int>(icon)) + " " + text);
  }
  void SetBusy(bool busy) override { events.push_back(busy ? "busy on" : "busy off"); }
  std::vector<std::string> events;
};

TEST(PipelineBackend, StartsAsTheWindowShowsItAndRunsADropThroughThePipeline) {
  TempDir app, docs, pictures;
  WriteStyle(app / "a.style", "Alpha", "作者A", "説明A", kSmallLayout);
  WriteStyle(app / "broken.style", "Broken", "me", nullptr);
  WriteSettingsFile(app / "Morvi.ini", {{"RateHold", "0"}, {"Transparent", "30"}});
  WritePicture(pictures / "red.bmp", 4, 3, Qt::red, "BMP");
  EventLog log;
  RecordingDesktop desktop{log};
  PipelineServices services;
  services.layout = LayoutBeside(app.path().string());
  services.today = [] { return std::chrono::year_month_day{2027y / std::chrono::April / 15d}; };
  services.documentsFolder = [&docs] { return docs.path(); };
  services.desktop = &desktop;
  const auto backend = MakePipelineBackend(services);

  EXPECT_EQ(backend->settingsPath(), app / "Morvi.ini");
  EXPECT_EQ(backend->settings().RateHold, 0);
  EXPECT_EQ(backend->settings().Transparent, 30);
  // The holiday file lies elsewhere: start-up says so once the window is up.
  EXPECT_NE(backend->StartupMessage().find(messages::kHolidayFileBroken), std::string::npos);
  const std::vector<WindowStyle> styles = backend->Styles();
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_EQ(styles[0].fileName, "a.style");
  EXPECT_EQ(styles[0].path, app / "a.style");
  EXPECT_EQ(styles[0].info.User, "作者A");

  WindowDrop drop;
  drop.files = {(pictures / "red.bmp").string()};
  drop.widthText = "200";
  drop.heightText = "200";
  drop.keepRatio = true;
  drop.styleFile = styles[0].path;
  drop.wallpaper = true;
  drop.preview = true;
  drop.panelPercent = 55;
  WindowLog window;
  backend->Run(drop, window);

  const std::string written = (docs / "morvi.bmp").string();
  EXPECT_TRUE(std::filesystem::exists(written));
  ASSERT_GE(window.events.size(), 3u);
  EXPECT_EQ(window.events.front(), "busy on");
  EXPECT_EQ(window.events.back(), "busy off");
  const std::string saved =
      "message 0 " + written + messages::kNewLine + messages::kSavedUnderNameAbove;
  EXPECT_NE(std::find(window.events.begin(), window.events.end(), saved), window.events.end());
  EXPECT_EQ(log.events, (std::vector<std::string>{"wallpaper " + written, "preview " + written}));
  // The two switches are saved; the scroll bar's place is not.
  const auto stored = ReadSettingsFile(app / "Morvi.ini");
  EXPECT_EQ(stored.at("RateHold"), "1");
  EXPECT_EQ(stored.at("SetWallPaper"), "1");
  EXPECT_EQ(stored.at("Transparent"), "30");
  EXPECT_EQ(backend->settings().RateHold, 1);
}

}  // namespace
}  // namespace morvi::test

// morvi.exe's drop on the pipeline as the program wires it, under Wine: the monitors as
// IDesktopWallpaper lists them (a fake one, which Wine lacks), GDI's texts, and the desktop
// morvi-cli uses. A wallpaper drop of the primary's size makes a picture per monitor and shows
// each on its own; other drops make the one board of the boxes' size.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/messages.h"
#include "files/path_text.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/test_support.h"
#include "tests/windows/fake_desktop_wallpaper.h"
#include "windows/desktop_service_win.h"
#include "windows/desktop_win.h"
#include "windows/gdi_text_renderer_win.h"
#include "winui/pipeline_backend.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr RECT kPrimary{0, 0, 1366, 768};
constexpr RECT kBeside{1366, -200, 2390, 1080};  // portrait, its top above the primary's

class WindowLog : public WindowReporter {
 public:
  void ShowMessage(MessageIcon icon, const std::string& text) override {
    messages.push_back({icon, text});
  }
  void SetBusy(bool) override {}
  std::vector<std::pair<MessageIcon, std::string>> messages;
};

struct WindowDropCase {
  const char* name;
  const char* width;
  const char* height;
  bool wallpaper;
  int pictureType;  // Settings.PictureType: 0 BMP, 1 JPEG
  std::vector<const char*> written;
  std::vector<test::BmpSize> sizes;  // of the BMPs among them
  bool perMonitor;                   // each monitor shows its own picture through the interface
  // What the window is told after the saved picture, in order.
  std::vector<const char*> toldAfter = {};
};

class WindowDrops : public testing::TestWithParam<WindowDropCase> {};

TEST_P(WindowDrops, MakeThePicturesOfTheMonitorsOrOfTheBoxes) {
  const WindowDropCase& c = GetParam();
  test::TempDir app, docs, pictures;
  for (const char* data : {"basic.style", "morvi.dat"})
    fs::copy_file(test::BinDir() / data, app / data);
  test::WriteFile(app / "Morvi.ini",
                  "[Setting]\r\nPictureType=" + std::to_string(c.pictureType) + "\r\n");
  const fs::path picture = pictures.path() / fs::path(u8"海の写真.bmp");
  test::WriteFile(picture, test::OneColourBmp(64, 48, 0x3366cc));

  test::FakeDesktopWallpaper system(
      {{L"\\\\?\\DISPLAY#A", kPrimary}, {L"\\\\?\\DISPLAY#B", kBeside}});
  WindowsDesktop desktop(&system);
  const GdiTextRenderer text;
  PipelineServices services;
  services.layout = LayoutBeside(app.path());
  services.today = [] { return std::chrono::year_month_day{2027y / std::chrono::May / 3d}; };
  services.documentsFolder = [&docs] { return docs.path(); };
  services.desktop = &desktop;
  services.monitors = [&system] { return MonitorLayoutOf(MonitorsOf(system)); };
  services.text = &text;
  const auto backend = MakePipelineBackend(services);
  const std::vector<WindowStyle> styles = backend->Styles();
  ASSERT_EQ(styles.size(), 1u);

  WindowDrop drop;
  drop.files = {PathText(picture)};
  drop.widthText = c.width;
  drop.heightText = c.height;
  drop.styleFile = styles[0].path;
  drop.wallpaper = c.wallpaper;
  drop.wallpaperEnabled = c.pictureType == 0;
  WindowLog window;
  backend->Run(drop, window);

  EXPECT_EQ(test::FolderEntries(docs.path()),
            std::vector<std::string>(c.written.begin(), c.written.end()));
  for (std::size_t i = 0; i < c.sizes.size(); ++i) {
    const test::BmpSize size = test::SizeOfBmp(test::ReadFile(docs / c.written[i]));
    EXPECT_EQ(size.width, c.sizes[i].width) << c.written[i];
    EXPECT_EQ(size.height, c.sizes[i].height) << c.written[i];
  }
  // No calendar falls off: GDI drew its texts.
  std::vector<std::string> told;
  for (const auto& [icon, message] : window.messages) told.push_back(message);
  ASSERT_EQ(told.size(), 1 + c.toldAfter.size()) << told.back();
  EXPECT_EQ(window.messages[0].first, MessageIcon::Information);
  EXPECT_NE(told[0].find(messages::kSavedUnderNameAbove), std::string::npos) << told[0];
  for (std::size_t i = 0; i < c.toldAfter.size(); ++i) EXPECT_EQ(told[i + 1], c.toldAfter[i]);
  if (c.perMonitor) {
    EXPECT_EQ(system.wallpapers.at(L"\\\\?\\DISPLAY#A"), (docs / "morvi.bmp").wstring());
    EXPECT_EQ(system.wallpapers.at(L"\\\\?\\DISPLAY#B"), (docs / "morvi-2.bmp").wstring());
    EXPECT_EQ(system.position, DWPOS_FILL);
  } else {
    EXPECT_TRUE(system.wallpapers.empty());
  }
}

const WindowDropCase kDrops[] = {
    {"wallpaper of the primary's size: every monitor",
     "1366",
     "768",
     true,
     0,
     {"morvi-2.bmp", "morvi.bmp"},
     {{1024, 1280}, {1366, 768}},
     true},
    {"no wallpaper: the one board", "1366", "768", false, 0, {"morvi.bmp"}, {{1366, 768}}, false},
    {"a JPEG is never the wallpaper, even with the box ticked",
     "1366",
     "768",
     true,
     1,
     {"morvi.jpg"},
     {},
     false,
     {messages::kWallpaperNeedsBmp}},
};

INSTANTIATE_TEST_SUITE_P(Cases, WindowDrops, testing::ValuesIn(kDrops),
                         [](const testing::TestParamInfo<WindowDropCase>& param) {
                           std::string name;
                           for (const char* p = param.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// Windows' own monitors as the window takes them: the primary first at the origin, of the
// screen's size, with a scale.
TEST(WindowMonitors, ThePrimaryComesFirstInPhysicalPixels) {
  const MonitorLayout monitors = MonitorLayoutOf(WindowsMonitors());
  ASSERT_FALSE(monitors.empty());
  EXPECT_EQ(monitors[0].x, 0);
  EXPECT_EQ(monitors[0].y, 0);
  EXPECT_EQ(monitors[0].width, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(monitors[0].height, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_GT(monitors[0].scale, 0);
}

}  // namespace
}  // namespace morvi

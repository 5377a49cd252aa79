// The wallpaper on several monitors: through IDesktopWallpaper (a fake of its documented
// behaviour, since Wine 8 has none) each monitor gets the picture made for it, and under Wine
// what Windows without the interface does: the monitors from EnumDisplayMonitors and the first
// picture through SystemParametersInfoW.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <shobjidl.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/windows/fake_desktop_wallpaper.h"
#include "windows/com_ptr.h"
#include "windows/desktop_win.h"

namespace morvi {
namespace {

using test::FakeDesktopWallpaper;
using test::FakeMonitor;

// Desktop coordinates, right and bottom exclusive. The primary's corner is the origin, so a
// monitor to the left or higher has negative ones: kLeft is 2560 x 1440 from (-2560, -360).
constexpr RECT kPrimary{0, 0, 1920, 1080};
constexpr RECT kRight{1920, 0, 3000, 1920};        // portrait, beside it
constexpr RECT kLeft{-2560, -360, 0, 1080};        // larger, to the left and higher
constexpr RECT kRightResized{1920, 0, 3360, 900};  // kRight's corner at another resolution
constexpr RECT kBelow{0, 1080, 1280, 2104};

PixelRect Pixels(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// A desktop and the pictures made for it. The monitors and the made rectangles are separate lists,
// so a case can describe a desktop that changed after the pictures were made.
struct LayoutCase {
  const char* name;
  std::vector<FakeMonitor> monitors;  // as IDesktopWallpaper lists them
  std::vector<RECT> made;             // the rectangles the pictures were made for
  std::vector<std::wstring> order;    // the monitors MonitorsOf gives, in its order
  std::map<std::wstring, int> shows;  // the picture (index into made) each monitor shows
};

// GoogleTest finds this by the argument's type and names a failing case with it instead of dumping
// its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// In the resolution case B is now 1440 x 900 while its picture was made for 1080 x 1920; both
// start at (1920, 0), so B still gets picture 1. C in the case before it starts at (0, 1080),
// where no picture was made, and falls back to picture 0.
const LayoutCase kLayouts[] = {
    {"one monitor", {{L"A", kPrimary}}, {kPrimary}, {L"A"}, {{L"A", 0}}},
    {"two side by side",
     {{L"A", kPrimary}, {L"B", kRight}},
     {kPrimary, kRight},
     {L"A", L"B"},
     {{L"A", 0}, {L"B", 1}}},
    {"the primary listed after a monitor to its left",
     {{L"L", kLeft}, {L"P", kPrimary}},
     {kPrimary, kLeft},
     {L"P", L"L"},
     {{L"P", 0}, {L"L", 1}}},
    {"a remembered monitor not attached is left alone",
     {{L"A", kPrimary}, {L"X", kBelow, false}, {L"B", kRight}},
     {kPrimary, kRight},
     {L"A", L"B"},
     {{L"A", 0}, {L"B", 1}}},
    {"a monitor attached after the pictures were made shows the first",
     {{L"A", kPrimary}, {L"B", kRight}, {L"C", kBelow}},
     {kPrimary, kRight},
     {L"A", L"B", L"C"},
     {{L"A", 0}, {L"B", 1}, {L"C", 0}}},
    {"a monitor at another resolution shows the picture of its corner",
     {{L"A", kPrimary}, {L"B", kRightResized}},
     {kPrimary, kRight},
     {L"A", L"B"},
     {{L"A", 0}, {L"B", 1}}},
    {"mirrored monitors show the same picture",
     {{L"A", kPrimary}, {L"A2", kPrimary}, {L"B", kRight}},
     {kPrimary, kRight},
     {L"A", L"A2", L"B"},
     {{L"A", 0}, {L"A2", 0}, {L"B", 1}}},
};

class MonitorWallpapers : public testing::TestWithParam<LayoutCase> {};

TEST_P(MonitorWallpapers, EachMonitorShowsThePictureMadeForItFilled) {
  const LayoutCase& c = GetParam();
  test::TempDir dir;
  std::vector<WindowsMonitorPicture> pictures;
  // Only the paths matter: the files are not created, and the fake stores the path it is handed
  // without opening it.
  for (std::size_t i = 0; i < c.made.size(); ++i)
    pictures.push_back({Pixels(c.made[i]), dir.path() / (L"壁紙-" + std::to_wstring(i) + L".bmp")});
  FakeDesktopWallpaper desktop(c.monitors);

  std::vector<std::wstring> order;
  for (const WindowsMonitor& monitor : MonitorsOf(desktop)) {
    order.push_back(monitor.id);
    EXPECT_EQ(monitor.scale, 1);
  }
  EXPECT_EQ(order, c.order);
  const WindowsDesktopResult set = SetMonitorWallpapersThrough(desktop, pictures);
  ASSERT_TRUE(set.ok) << set.reason;
  EXPECT_TRUE(set.perMonitor);
  std::map<std::wstring, std::wstring> wanted;
  // The whole map is compared, so a monitor missing from shows must have no picture at all.
  // Setting one picture with a null monitor ID would fail the remembered monitor's case, as the
  // fake then gives X an entry too.
  for (const auto& [id, index] : c.shows) wanted[id] = pictures[index].bmp.wstring();
  EXPECT_EQ(desktop.wallpapers, wanted);
  // The fake starts at DWPOS_CENTER, so DWPOS_FILL can only come from a SetPosition call.
  EXPECT_EQ(desktop.position, DWPOS_FILL);
  // Fatal, because front() on an empty vector is undefined. The fake logs only SetPosition and
  // SetWallpaper, so the listing by MonitorsOf above leaves no entry here.
  ASSERT_FALSE(desktop.calls.empty());
  EXPECT_EQ(desktop.calls.front(), L"SetPosition") << "the position comes before the pictures";
  // Read back as set, in MonitorsOf's order.
  std::vector<std::wstring> readOrder;
  for (const ShownWallpaper& shown : ShownWallpapersOf(desktop)) {
    readOrder.push_back(shown.monitor.id);
    // at() throws for an ID the case does not expect, which GoogleTest reports as a failure.
    EXPECT_EQ(shown.picture.wstring(), wanted.at(shown.monitor.id));
  }
  EXPECT_EQ(readOrder, c.order);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MonitorWallpapers, testing::ValuesIn(kLayouts));

// The expected path is the current directory joined with the name; the file itself need not exist
// for the fake.
TEST(MonitorWallpaperFailures, ARelativePictureIsHandedOverAsAFullPath) {
  FakeDesktopWallpaper desktop({{L"A", kPrimary}});
  ASSERT_TRUE(SetMonitorWallpapersThrough(desktop, {{Pixels(kPrimary), "morvi.bmp"}}).ok);
  const std::filesystem::path shown = desktop.wallpapers.at(L"A");
  EXPECT_TRUE(shown.is_absolute()) << shown;
  EXPECT_EQ(shown, std::filesystem::current_path() / "morvi.bmp");
}

// A is listed first and accepts its picture, yet one refusing monitor is enough to make the whole
// result a failure.
TEST(MonitorWallpaperFailures, AMonitorThatRefusesIsReportedWithTheCall) {
  FakeDesktopWallpaper desktop({{L"A", kPrimary}, {L"B", kRight}});
  desktop.failingMonitor = L"B";
  const WindowsDesktopResult set = SetMonitorWallpapersThrough(
      desktop, {{Pixels(kPrimary), "C:\\a.bmp"}, {Pixels(kRight), "C:\\b.bmp"}});
  EXPECT_FALSE(set.ok);
  EXPECT_NE(set.reason.find("IDesktopWallpaper::SetWallpaper"), std::string::npos) << set.reason;
  // The code is looked for as an unsigned decimal: E_FAIL, 0x80004005, reads 2147500037. Without
  // the cast to DWORD the signed HRESULT would give -2147467259 and the search would miss it.
  EXPECT_NE(set.reason.find(std::to_string(static_cast<DWORD>(E_FAIL))), std::string::npos)
      << set.reason;
}

TEST(MonitorWallpaperFailures, NoPictureOrNoAttachedMonitorSetsNothing) {
  // The fake answers S_FALSE for the rectangle of an unattached monitor. SUCCEEDED accepts
  // S_FALSE, so code that tested only with it would take X for attached.
  FakeDesktopWallpaper none({{L"X", kPrimary, false}});
  const WindowsDesktopResult noMonitor =
      SetMonitorWallpapersThrough(none, {{Pixels(kPrimary), "C:\\a.bmp"}});
  EXPECT_FALSE(noMonitor.ok);
  // No calls at all: the position too must stay untouched when there is nothing to show.
  EXPECT_TRUE(none.calls.empty());
  FakeDesktopWallpaper one({{L"A", kPrimary}});
  EXPECT_FALSE(SetMonitorWallpapersThrough(one, {}).ok);
  EXPECT_TRUE(one.calls.empty());
  EXPECT_FALSE(SetWindowsMonitorWallpapers({}).ok);
}

// What this Windows has: Wine 8 has no DesktopWallpaper class.
bool SystemHasDesktopWallpaper() {
  // Declared before the interface pointer: locals are destroyed in reverse order, so the pointer
  // goes first and does not outlive the COM scope.
  const ComScope com;
  Com<IDesktopWallpaper> desktop;
  return SUCCEEDED(CoCreateInstance(CLSID_DesktopWallpaper, nullptr, CLSCTX_ALL,
                                    IID_IDesktopWallpaper,
                                    reinterpret_cast<void**>(desktop.put())));
}

// Windows puts the primary monitor's corner at (0, 0), so its right and bottom equal its width and
// height, which is what SM_CXSCREEN and SM_CYSCREEN report.
TEST(SystemMonitors, ThePrimaryComesFirstAtTheOriginWithTheScreensSize) {
  const std::vector<WindowsMonitor> monitors = WindowsMonitors();
  ASSERT_FALSE(monitors.empty());
  const WindowsMonitor& primary = monitors.front();
  EXPECT_FALSE(primary.id.empty());
  EXPECT_EQ(primary.rect.left, 0);
  EXPECT_EQ(primary.rect.top, 0);
  EXPECT_EQ(primary.rect.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(primary.rect.bottom, GetSystemMetrics(SM_CYSCREEN));
  for (const WindowsMonitor& monitor : monitors) EXPECT_GE(monitor.scale, 1);
}

TEST(SystemMonitors, WithoutDesktopWallpaperThePrimarysPictureIsTheWallpaper) {
  test::TempDir dir;
  const std::vector<WindowsMonitor> monitors = WindowsMonitors();
  ASSERT_FALSE(monitors.empty());
  const std::filesystem::path first = dir.path() / std::filesystem::path(u8"壁紙・主.bmp");
  const std::filesystem::path second = dir.path() / std::filesystem::path(u8"壁紙・二.bmp");
  // Two bytes are no complete bitmap; the checks here compare paths, not pixels.
  test::WriteFile(first, "BM");
  test::WriteFile(second, "BM");
  // An 800 x 600 rectangle touching the primary's right edge, whether or not a monitor is there:
  // beside a 1920 wide primary it spans 1920 to 2720.
  const PixelRect other{monitors.front().rect.right, 0, monitors.front().rect.right + 800, 600};
  const WindowsDesktopResult set =
      SetWindowsMonitorWallpapers({{monitors.front().rect, first}, {other, second}});
  ASSERT_TRUE(set.ok) << set.reason;
  // With the interface each monitor can have its own picture, so the checks below, which expect
  // the first one everywhere, need not hold.
  if (SystemHasDesktopWallpaper()) {
    EXPECT_TRUE(set.perMonitor);
    return;
  }
  EXPECT_FALSE(set.perMonitor);
  EXPECT_EQ(WindowsWallpaper(), first);
  const std::vector<ShownWallpaper> shown = WindowsShownWallpapers();
  // Fatal, because the loop uses one index for both lists.
  ASSERT_EQ(shown.size(), monitors.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].monitor, monitors[i]);
    // SystemParametersInfoW knows one wallpaper for the whole desktop, so each monitor reports the
    // first picture and the second is shown nowhere.
    EXPECT_EQ(shown[i].picture, first);
  }
}

}  // namespace
}  // namespace morvi

// Monitor layouts: the --monitors list, physical pixels from a scaled screen, the spanned
// desktop and the desktops' own listings.

#include "compose/monitor_layout.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

namespace morvi {
namespace {

Monitor M(std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y, std::string name = {},
          double scale = 1) {
  return Monitor{std::move(name), x, y, w, h, scale};
}

struct LayoutCase {
  const char* what;
  const char* text;
  MonitorLayout monitors;
  PixelRect box;
  std::vector<PixelRect> areas;  // in the spanned picture
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what << " (" << c.text << ")"; }

class MonitorLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(MonitorLayouts, ParseBoundingBoxAndSpannedAreas) {
  const LayoutCase& c = GetParam();
  const MonitorListParse parsed = ParseMonitorList(c.text);
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.monitors, c.monitors);
  EXPECT_EQ(BoundingBox(parsed.monitors), c.box);
  EXPECT_EQ(SpannedAreas(parsed.monitors), c.areas);
  // Written back, the text reads as the same layout.
  EXPECT_EQ(ParseMonitorList(MonitorListText(parsed.monitors)).monitors, c.monitors);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MonitorLayouts,
    testing::Values(LayoutCase{"one",
                               "1920x1080+0+0",
                               {M(1920, 1080, 0, 0)},
                               {0, 0, 1920, 1080},
                               {{0, 0, 1920, 1080}}},
                    LayoutCase{"side by side",
                               "1920x1080+0+0,1920x1080+1920+0",
                               {M(1920, 1080, 0, 0), M(1920, 1080, 1920, 0)},
                               {0, 0, 3840, 1080},
                               {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}}},
                    LayoutCase{"different heights",
                               "2560x1440+0+0, 1920x1080+2560+0",
                               {M(2560, 1440, 0, 0), M(1920, 1080, 2560, 0)},
                               {0, 0, 4480, 1440},
                               {{0, 0, 2560, 1440}, {2560, 0, 4480, 1080}}},
                    LayoutCase{"portrait to the right",
                               "1920x1080+0+0,1080x1920+1920+0",
                               {M(1920, 1080, 0, 0), M(1080, 1920, 1920, 0)},
                               {0, 0, 3000, 1920},
                               {{0, 0, 1920, 1080}, {1920, 0, 3000, 1920}}},
                    LayoutCase{"a gap between them",
                               "1280x1024+0+0,1280x1024+1400+100",
                               {M(1280, 1024, 0, 0), M(1280, 1024, 1400, 100)},
                               {0, 0, 2680, 1124},
                               {{0, 0, 1280, 1024}, {1400, 100, 2680, 1124}}},
                    LayoutCase{"a monitor left of the primary",
                               "1920x1080+0+0,1080x1920-1080-420",
                               {M(1920, 1080, 0, 0), M(1080, 1920, -1080, -420)},
                               {-1080, -420, 1920, 1500},
                               {{1080, 420, 3000, 1500}, {0, 0, 1080, 1920}}},
                    LayoutCase{"scales, written shortest",
                               "3840x2160+0+0@2,1920x1080+3840+0@1.25 ,"
                               "800x600+0+2160@1.0",
                               {M(3840, 2160, 0, 0, {}, 2), M(1920, 1080, 3840, 0, {}, 1.25),
                                M(800, 600, 0, 2160)},
                               {0, 0, 5760, 2760},
                               {{0, 0, 3840, 2160}, {3840, 0, 5760, 1080}, {0, 2160, 800, 2760}}},
                    LayoutCase{"xrandr's +- form",
                               "800x600+-800+0,800x600+0+0",
                               {M(800, 600, -800, 0), M(800, 600, 0, 0)},
                               {-800, 0, 800, 600},
                               {{0, 0, 800, 600}, {800, 0, 1600, 600}}}),
    [](const testing::TestParamInfo<LayoutCase>& param) {
      std::string name;
      for (const char* p = param.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(MonitorList, RefusesWhatIsNoLayout) {
  for (const char* text : {"",
                           " ",
                           "1920x1080",
                           "1920x1080+0",
                           "1920*1080+0+0",
                           "0x1080+0+0",
                           "1920x0+0+0",
                           "16385x100+0+0",
                           "1920x1080+0+0,",
                           ",1920x1080+0+0",
                           "1920x1080+0+0;1x1+0+0",
                           "1920x1080+0+0 x",
                           "-1920x1080+0+0",
                           "1920x1080++0+0",
                           "1920x1080+0+99999999999",
                           "1920x1080+2000000+0",
                           "１９２０x1080+0+0",
                           "1920x1080+0+0@",
                           "1920x1080+0+0@0",
                           "1920x1080+0+0@0.2",
                           "1920x1080+0+0@9",
                           "1920x1080+0+0@-2",
                           "1920x1080+0+0@+2",
                           "1920x1080+0+0@2x",
                           "1920x1080+0+0@nan",
                           "1920x1080+0+0@inf",
                           "1920x1080+0+0@1e1",
                           "1920x1080@2+0+0",
                           "1920x1080+0+0@2@2"}) {
    const MonitorListParse parsed = ParseMonitorList(text);
    EXPECT_TRUE(parsed.monitors.empty()) << text;
    EXPECT_NE(parsed.error, "") << text;
  }
  std::string seventeen;
  for (int i = 0; i < 17; ++i) seventeen += (i ? "," : "") + std::string("10x10+0+0");
  EXPECT_NE(ParseMonitorList(seventeen).error, "");
  EXPECT_EQ(ParseMonitorList(seventeen.substr(seventeen.find(',') + 1)).monitors.size(), 16u);
}

TEST(MonitorList, ScaledScreensInPhysicalPixels) {
  struct Case {
    double ratio;
    int x, y, w, h;  // logical, as Qt reports them
    Monitor physical;
  };
  for (const Case& c : {
           Case{1.0, 0, 0, 1920, 1080, M(1920, 1080, 0, 0)},
           Case{1.25, 1536, 0, 1536, 864, M(1920, 1080, 1920, 0)},
           Case{1.5, 0, 0, 1280, 720, M(1920, 1080, 0, 0)},
           Case{2.0, -960, 0, 1920, 1080, M(3840, 2160, -1920, 0)},
           Case{2.0, 0, 0, 1280, 800, M(2560, 1600, 0, 0)},
           Case{1.25, 0, 0, 1093, 614, M(1366, 768, 0, 0)},  // 1366.25, 767.5: to even
           Case{0.0, 0, 0, 800, 600, M(800, 600, 0, 0)},     // no ratio: taken as 1
       }) {
    // The ratio is the monitor's scale, the calendar's too.
    Monitor physical = c.physical;
    physical.scale = c.ratio > 0 ? c.ratio : 1;
    EXPECT_EQ(PhysicalMonitor("", c.x, c.y, c.w, c.h, c.ratio), physical) << c.ratio;
  }
  EXPECT_EQ(PhysicalMonitor("eDP-1", 0, 0, 10, 10, 2).name, "eDP-1");
  // A ratio no monitor has is taken as 1.
  EXPECT_EQ(PhysicalMonitor("", 0, 0, 10, 10, 100), M(10, 10, 0, 0));
  // Qt keeps a screen's corner in device pixels: a 2x monitor right of a 1x one.
  EXPECT_EQ(PhysicalScreen("DP-2", 1920, 0, 1280, 720, 2.0), M(2560, 1440, 1920, 0, "DP-2", 2.0));
  EXPECT_EQ(PhysicalScreen("", -1536, 0, 1536, 864, 1.25), M(1920, 1080, -1536, 0, {}, 1.25));
}

// A Wayland layout in logical coordinates, each output of its own scale, in physical px:
// sizes are the modes', and neighbours still meet however their scales differ.
TEST(MonitorList, PhysicalLayoutKeepsNeighboursTogether) {
  struct Case {
    const char* what;
    std::vector<LogicalOutput> outputs;
    MonitorLayout physical;
  };
  const std::vector<Case> cases{
      {"one scale 2 beside another",
       {{"A", 0, 0, 1920, 1080, 3840, 2160}, {"B", 1920, 0, 1920, 1080, 3840, 2160}},
       {M(3840, 2160, 0, 0, "A"), M(3840, 2160, 3840, 0, "B")}},
      {"1.25 then 1.5 turned",
       {{"A", 0, 0, 1536, 864, 1920, 1080}, {"B", 1536, 0, 720, 1280, 1080, 1920}},
       {M(1920, 1080, 0, 0, "A"), M(1080, 1920, 1920, 0, "B")}},
      {"1 then 2: not the second's own scale times its corner",
       {{"A", 0, 0, 1920, 1080, 1920, 1080}, {"B", 1920, 0, 1920, 1080, 3840, 2160}},
       {M(1920, 1080, 0, 0, "A"), M(3840, 2160, 1920, 0, "B")}},
      {"1.2 truncated by the compositor",
       {{"A", 0, 0, 1599, 899, 1920, 1080}, {"B", 1599, 0, 1920, 1080, 1920, 1080}},
       {M(1920, 1080, 0, 0, "A"), M(1920, 1080, 1920, 0, "B")}},
      {"stacked, and a third right of both: past the wider, gap kept",
       {{"A", 0, 0, 1280, 720, 2560, 1440},
        {"B", 0, 720, 1920, 1080, 1920, 1080},
        {"C", 1920, 0, 1000, 800, 1500, 1200}},
       {M(2560, 1440, 0, 0, "A"), M(1920, 1080, 0, 1440, "B"), M(1500, 1200, 3200, 0, "C")}},
      {"a gap keeps its logical width",
       {{"A", 0, 0, 960, 540, 1920, 1080}, {"B", 1000, 0, 800, 600, 800, 600}},
       {M(1920, 1080, 0, 0, "A"), M(800, 600, 1960, 0, "B")}},
      {"left of the origin",
       {{"A", 0, 0, 1920, 1080, 1920, 1080}, {"L", -1280, 0, 1280, 720, 2560, 1440}},
       {M(1920, 1080, 1280, 0, "A"), M(2560, 1440, -1280, 0, "L")}},
      {"out of order, mirrored",
       {{"B", 1920, 0, 1920, 1080, 1920, 1080},
        {"A", 0, 0, 1920, 1080, 1920, 1080},
        {"A2", 0, 0, 1920, 1080, 1920, 1080}},
       {M(1920, 1080, 1920, 0, "B"), M(1920, 1080, 0, 0, "A"), M(1920, 1080, 0, 0, "A2")}},
      {"scales kept, one no monitor has taken as 1",
       {{"A", 0, 0, 1920, 1080, 3840, 2160, 2},
        {"B", 1920, 0, 1536, 864, 1920, 1080, 1.25},
        {"C", 3456, 0, 800, 600, 800, 600, 0}},
       {M(3840, 2160, 0, 0, "A", 2), M(1920, 1080, 3840, 0, "B", 1.25), M(800, 600, 5760, 0, "C")}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PhysicalLayout(c.outputs), c.physical) << c.what;
}

TEST(MonitorList, MirrorsGeometryAndMatching) {
  const MonitorLayout layout{M(1920, 1080, 0, 0, "A"), M(1920, 1080, 0, 0, "B"),
                             M(1080, 1920, 1920, 0, "C")};
  EXPECT_EQ(WithoutMirrors(layout),
            (MonitorLayout{M(1920, 1080, 0, 0, "A"), M(1080, 1920, 1920, 0, "C")}));
  EXPECT_TRUE(
      SameGeometry(WithoutMirrors(layout), {M(1920, 1080, 0, 0), M(1080, 1920, 1920, 0, "other")}));
  EXPECT_FALSE(SameGeometry(layout, WithoutMirrors(layout)));
  // A monitor whose scale changed wants its calendar drawn again.
  EXPECT_FALSE(SameGeometry({M(1920, 1080, 0, 0)}, {M(1920, 1080, 0, 0, {}, 2)}));
  EXPECT_FALSE(SameGeometry({M(1920, 1080, 0, 0)}, {M(1920, 1080, 0, 1)}));

  const MonitorLayout desktop{M(1080, 1920, 1920, 0, "HEADLESS-2"),
                              M(1920, 1080, 0, 0, "HEADLESS-1")};
  EXPECT_EQ(FindMonitor(desktop, M(1920, 1080, 0, 0)), 1u);
  EXPECT_EQ(FindMonitor(desktop, M(1000, 1000, 1920, 0)), 0u);  // same corner, other size
  EXPECT_EQ(FindMonitor(desktop, M(1920, 1080, 5, 5)), std::nullopt);
  EXPECT_EQ(BoundingBox({}), PixelRect{});
}

TEST(MonitorList, XrandrListmonitors) {
  const char* text =
      "Monitors: 3\n"
      " 0: +screen0 1920/508x1080/286+0+0  screen0\n"
      " 1: +*DP-2 1080/286x1920/508+1920+0  DP-2\n"
      " 2: +HDMI-1 1280/338x1024/270+-1280+0  HDMI-1\n"
      "garbage line\n";
  EXPECT_EQ(ParseXrandrMonitors(text),
            (MonitorLayout{M(1080, 1920, 1920, 0, "DP-2"), M(1920, 1080, 0, 0, "screen0"),
                           M(1280, 1024, -1280, 0, "HDMI-1")}));
  // A user-defined monitor (no '+') over two outputs; no primary: the listed order.
  EXPECT_EQ(ParseXrandrMonitors("Monitors: 1\n 0: big 3840/1016x1080/286+0+0  A B\n"),
            (MonitorLayout{M(3840, 1080, 0, 0, "big")}));
  EXPECT_TRUE(ParseXrandrMonitors("Monitors: 0\n").empty());
  EXPECT_TRUE(ParseXrandrMonitors("").empty());
}

}  // namespace
}  // namespace morvi

// sway against a real sway 1.7 on the headless backend: the path that swaybg is started with is
// exactly the wallpaper copy, whatever the data folder's name, and nothing else runs.

#include <gtest/gtest.h>

#include "output/desktop_linux.h"
#include "output/monitor_query.h"
#include "output/process_run.h"
#include "tests/output/desktop/desktop_fixture.h"
#include "tests/output/desktop/headless_sway.h"

namespace morvi {
namespace {

constexpr const char* kSystemPath = "/usr/bin:/bin";

class RealSway : public ::testing::Test {
 protected:
  void SetUp() override {
    sway_ = std::make_unique<test::HeadlessSway>(desk_.root());
    if (!sway_->running()) GTEST_SKIP() << sway_->error();
  }
  DesktopEnvironment Env(const std::filesystem::path& dataFolder) const {
    DesktopEnvironment env = desk_.Env("sway", kSystemPath);
    env.vars["SWAYSOCK"] = sway_->socket().string();
    env.dataFolder = dataFolder;
    return env;
  }

  test::FakeDesktop desk_;
  std::unique_ptr<test::HeadlessSway> sway_;
};

TEST_F(RealSway, SwaybgGetsExactlyTheCopyForAwkwardFolderNames) {
  const std::vector<std::string> names{
      "plain",
      "a b",
      "two  blanks",
      "it's",
      "say \"q\"",
      "#hash",
      "100%",
      "~tilde",
      "a,b",
      "semi;colon",
      "semi; exec touch pwned-exec",
      "$HOME",
      "${HOME}",
      "$(touch pwned-dollar)",
      "`touch pwned-backtick`",
      "back\\slash",
      "end\\",
      "\\$HOME",
      "tab\tinside",
      "[criteria]",
      "*?{a,b}",
      "(x)|&<>!^=:@",
      "壁紙 カレンダー",
      "-dash",
      "'\"'",
      test::kAwkwardName,
  };
  int shown = 0;
  for (const std::string& name : names) {
    const std::filesystem::path data = desk_.root() / "data" / name / "morvi";
    std::filesystem::create_directories(data);
    sway_->Share(data);
    sway_->Share(desk_.picture());
    const WallpaperResult result = SetWallpaper(desk_.picture().string(), Env(data));
    ASSERT_TRUE(result.ok) << name << ": " << result.reason;
    std::vector<std::filesystem::path> copies;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data / "wallpaper"))
      if (entry.is_regular_file()) copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u) << name;
    const std::vector<std::string> backgrounds = sway_->Backgrounds(copies[0].string());
    ASSERT_FALSE(backgrounds.empty()) << name;
    for (const std::string& background : backgrounds) EXPECT_EQ(background, copies[0].string());
    shown += backgrounds.front() == copies[0].string();
  }
  EXPECT_EQ(shown, static_cast<int>(names.size()));
  // Nothing that a name spelled out was run: sway's working folder holds nothing new.
  EXPECT_TRUE(std::filesystem::is_empty(sway_->workingFolder()));
}

// A home and data folder whose names are not UTF-8: swaybg is started with the very bytes.
TEST_F(RealSway, ANameThatIsNotUtf8ReachesSwaybgAsItsBytes) {
  const test::FakeDesktop bytes(test::kNonUtf8Name, test::kNonUtf8Name);
  DesktopEnvironment env = test::WithHomeOf(Env(desk_.dataFolder()), bytes);
  sway_->Share(bytes.dataFolder());
  sway_->Share(bytes.picture());
  const WallpaperResult result = SetWallpaper(bytes.picture().string(), env);
  ASSERT_TRUE(result.ok) << result.reason;
  const auto copies = bytes.Copies();
  ASSERT_EQ(copies.size(), 1u);
  const std::vector<std::string> shown = sway_->Backgrounds(copies[0].string());
  ASSERT_FALSE(shown.empty());
  for (const std::string& picture : shown) EXPECT_EQ(picture, copies[0].string());
  EXPECT_EQ(ReadWallpaperState(env).owner, WallpaperOwner::Morvi);
}

TEST_F(RealSway, APathWithALineBreakIsRefusedAndTheWallpaperKept) {
  const std::filesystem::path before = desk_.root() / "data" / "before" / "morvi";
  std::filesystem::create_directories(before);
  sway_->Share(before);
  sway_->Share(desk_.picture());
  ASSERT_TRUE(SetWallpaper(desk_.picture().string(), Env(before)).ok);
  const std::vector<std::string> shown = sway_->Backgrounds();
  ASSERT_FALSE(shown.empty());

  const std::filesystem::path data = desk_.root() / "data" / "line\nbreak" / "morvi";
  std::filesystem::create_directories(data);
  sway_->Share(data);
  const WallpaperResult result = SetWallpaper(desk_.picture().string(), Env(data));
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.reason.find("sway cannot take"), std::string::npos) << result.reason;
  EXPECT_EQ(sway_->Backgrounds(shown.front(), 500), shown);
}

}  // namespace
}  // namespace morvi

namespace morvi {
namespace {

// Two outputs, landscape 1920 x 1080 and portrait 1080 x 1920 to its right: found as such,
// and each shows its own picture.
TEST_F(RealSway, TwoOutputsAreFoundAndEachGetsItsPicture) {
  const DesktopEnvironment env = Env(desk_.dataFolder());
  const auto swaymsg = FindTool("swaymsg", kSystemPath);
  auto sway = [&](std::vector<std::string> args) {
    const ProcessRun run = RunTool(swaymsg, args, env.vars, std::chrono::milliseconds(10000));
    EXPECT_TRUE(run.Succeeded()) << run.out << run.err;
  };
  sway({"create_output"});
  sway({"output", "HEADLESS-1", "mode", "1920x1080", "pos", "0", "0"});
  sway({"output", "HEADLESS-2", "mode", "1080x1920", "pos", "1920", "0"});
  const MonitorLayout monitors = DesktopMonitors(env);
  ASSERT_EQ(monitors,
            (MonitorLayout{{"HEADLESS-1", 0, 0, 1920, 1080}, {"HEADLESS-2", 1920, 0, 1080, 1920}}));
  EXPECT_FALSE(SpansMonitors(env));

  std::filesystem::create_directories(desk_.dataFolder());
  sway_->Share(desk_.dataFolder());
  const std::filesystem::path a = desk_.root() / "a.bmp", b = desk_.root() / "b.bmp";
  test::WriteSmallBmp(a, 1);
  test::WriteSmallBmp(b, 2);
  sway_->Share(a);
  sway_->Share(b);
  // Without names, as morvi-cli compose --monitors gives them: matched by their place.
  MonitorLayout unnamed = monitors;
  for (Monitor& m : unnamed) m.name.clear();
  for (const MonitorLayout& given : {monitors, unnamed}) {
    const WallpaperResult result = SetMonitorWallpapers({{given[0], a}, {given[1], b}}, "", env);
    ASSERT_TRUE(result.ok) << result.reason;
    const std::vector<std::filesystem::path> copies = desk_.Copies();
    ASSERT_EQ(copies.size(), 2u);
    std::map<std::string, std::string> expected;
    for (const auto& copy : copies) {
      const std::string seed =
          test::ReadFile(copy) == test::ReadFile(a) ? "HEADLESS-1" : "HEADLESS-2";
      expected[seed] = copy.string();
    }
    ASSERT_EQ(expected.size(), 2u);
    const auto shown = sway_->BackgroundsByOutput(expected);
    EXPECT_EQ(shown.at("HEADLESS-1"), expected.at("HEADLESS-1"));
    EXPECT_EQ(shown.at("HEADLESS-2"), expected.at("HEADLESS-2"));
  }

  // A scaled output is found at its mode's size, still where the first one ends.
  sway({"output", "HEADLESS-2", "scale", "2"});
  EXPECT_EQ(DesktopMonitors(env)[1], (Monitor{"HEADLESS-2", 1920, 0, 1080, 1920, 2}));
}

}  // namespace
}  // namespace morvi

namespace morvi {
namespace {

// Whether a new login shows a picture by itself is read from the running sway's configuration
// and what it shows: the packaged default, also in an edited copy of /etc/sway/config, keeps
// nothing; a picture of the user's own, in either form of the bg command, does.
TEST(RealSwayLogin, OnlyAPictureOfTheUsersOwnIsKeptAcrossSessions) {
  struct Case {
    const char* what;
    std::string config;  // after "bg": the picture, or "OWN" for one of the test's
    bool kept;
  };
  const std::vector<Case> cases{
      {"an edited copy of /etc/sway/config",
       "set $mod Mod1\n# Default wallpaper\noutput * bg "
       "/usr/share/backgrounds/sway/Sway_Wallpaper_Blue_1920x1080.png fill\nbindsym $mod+q kill\n",
       false},
      {"no bg line", "set $mod Mod4\n", false},
      {"a colour", "output * bg #203040 solid_color\n", false},
      {"the user's own picture", "output * bg OWN fill\n", true},
      {"the user's own picture in a block", "output HEADLESS-1 {\n  bg \"OWN\" center\n}\n", true},
  };
  for (const Case& c : cases) {
    test::FakeDesktop desk;
    std::string config = c.config;
    if (const auto at = config.find("OWN"); at != std::string::npos)
      config.replace(at, 3, desk.picture().string());
    test::HeadlessSway sway(desk.root(), config);
    if (!sway.running()) GTEST_SKIP() << sway.error();
    sway.Share(desk.picture());
    DesktopEnvironment env = desk.Env("sway", kSystemPath);
    env.vars["SWAYSOCK"] = sway.socket().string();
    if (c.kept) sway.Backgrounds(desk.picture().string());
    const WallpaperState state = ReadWallpaperState(env);
    EXPECT_EQ(state.keptAcrossSessions, c.kept) << c.what;
    EXPECT_NE(state.owner, WallpaperOwner::Morvi) << c.what;
  }
}

}  // namespace
}  // namespace morvi

// sway against a real sway 1.7 on the headless backend: the path that swaybg is started with is
// exactly the wallpaper copy, whatever the data folder's name, and nothing else runs.

#include <gtest/gtest.h>

#include "output/desktop.h"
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

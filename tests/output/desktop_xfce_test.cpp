// XFCE against the real xfconf-query and xfconfd, on a session bus of the test's own.

#include <gtest/gtest.h>

#include "output/desktop.h"
#include "output/process_run.h"
#include "tests/output/desktop/desktop_fixture.h"

namespace morvi {
namespace {

constexpr const char* kSystemPath = "/usr/bin:/bin";

class XfceWallpaper : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindTool("xfconf-query", kSystemPath).empty())
      GTEST_SKIP() << "xfconf-query is not installed (Debian packages xfconf, libxfconf-0-3)";
    env_ = desk_.Env("xfce", kSystemPath);
    bus_ = std::make_unique<test::PrivateSessionBus>(env_.vars);
    if (!bus_->running()) GTEST_SKIP() << bus_->error();
    env_.vars["DBUS_SESSION_BUS_ADDRESS"] = bus_->address();
    const ProcessRun list = Query({"-l"});
    if (!list.Succeeded()) GTEST_SKIP() << "xfconfd does not answer: " << list.err;
  }
  void TearDown() override {
    if (bus_) bus_->StopService("org.xfce.Xfconf");
    bus_.reset();
  }

  ProcessRun Query(std::vector<std::string> args) const {
    args.insert(args.begin(), {"-c", "xfce4-desktop"});
    return RunTool(FindTool("xfconf-query", kSystemPath), args, env_.vars,
                   std::chrono::milliseconds(10000));
  }
  void Set(const std::string& property, const std::string& type, const std::string& value) const {
    const ProcessRun run = Query({"-p", property, "-n", "-t", type, "-s", value});
    ASSERT_TRUE(run.Succeeded()) << run.err;
  }
  std::string Get(const std::string& property) const {
    const ProcessRun run = Query({"-p", property});
    EXPECT_TRUE(run.Succeeded()) << property << ": " << run.err;
    std::string value = run.out;
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  test::FakeDesktop desk_;
  DesktopEnvironment env_;
  std::unique_ptr<test::PrivateSessionBus> bus_;
};

TEST_F(XfceWallpaper, EveryMonitorAndWorkspaceGetsThePictureCentred) {
  const std::vector<std::string> workspaces{
      "/backdrop/screen0/monitorHDMI-1/workspace0", "/backdrop/screen0/monitorHDMI-1/workspace1",
      "/backdrop/screen0/monitoreDP-1/workspace0", "/backdrop/screen0/monitoreDP-1/workspace1"};
  for (const std::string& w : workspaces) {
    Set(w + "/last-image", "string", "/usr/share/backgrounds/old.png");
    Set(w + "/image-style", "int", "5");  // zoomed
  }
  // A workspace that has only its colour set so far.
  const std::string bare = "/backdrop/screen0/monitorDP-2/workspace0";
  Set(bare + "/color-style", "int", "0");
  // Something else in the channel stays as it is.
  Set("/desktop-icons/style", "int", "2");

  const WallpaperResult result = SetWallpaper(desk_.picture().string(), env_);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.backend, "xfce");
  const auto copies = desk_.Copies();
  ASSERT_EQ(copies.size(), 1u);

  std::vector<std::string> all = workspaces;
  all.push_back(bare);
  for (const std::string& w : all) {
    EXPECT_EQ(Get(w + "/last-image"), copies[0].string()) << w;
    EXPECT_EQ(Get(w + "/image-style"), "1") << w;
  }
  EXPECT_EQ(Get("/desktop-icons/style"), "2");
}

TEST_F(XfceWallpaper, AFreshChannelGetsTheFirstMonitorsWorkspace) {
  const WallpaperResult result = SetWallpaper(desk_.picture().string(), env_);
  ASSERT_TRUE(result.ok) << result.reason;
  const auto copies = desk_.Copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(Get("/backdrop/screen0/monitor0/workspace0/last-image"), copies[0].string());
  EXPECT_EQ(Get("/backdrop/screen0/monitor0/workspace0/image-style"), "1");
}

TEST_F(XfceWallpaper, OlderImagePathPropertiesAreSetToo) {
  Set("/backdrop/screen0/monitor0/image-path", "string", "/old.png");
  Set("/backdrop/screen0/monitor0/image-style", "int", "3");
  ASSERT_TRUE(SetWallpaper(desk_.picture().string(), env_).ok);
  const auto copies = desk_.Copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(Get("/backdrop/screen0/monitor0/image-path"), copies[0].string());
  EXPECT_EQ(Get("/backdrop/screen0/monitor0/image-style"), "1");
}

}  // namespace
}  // namespace morvi

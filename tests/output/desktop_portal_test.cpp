// The desktop portal's Wallpaper interface, against a fake portal on a session bus of the
// test's own (xdg-desktop-portal's Wallpaper needs a desktop backend such as GNOME's, which
// cannot run here).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <mutex>

#include "output/desktop.h"
#include "output/wallpaper_quoting.h"
#include "tests/output/desktop/desktop_fixture.h"
#include "tests/output/desktop/fake_portal.h"
#include "tests/support/qt_environment.h"

MORVI_QT_TEST_ENVIRONMENT(QCoreApplication);

namespace morvi {
namespace {

using test::PortalScript;
using test::PortalThread;

using namespace std::chrono_literals;

class PortalWallpaper : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = desk_.Env("portal");
    bus_ = std::make_unique<test::PrivateSessionBus>(env_.vars);
    if (!bus_->running()) GTEST_SKIP() << bus_->error();
    env_.vars["DBUS_SESSION_BUS_ADDRESS"] = bus_->address();
    env_.portalTimeout = 1500ms;
  }
  void TearDown() override {
    portal_.reset();
    bus_.reset();
  }
  // The fake takes the portal's name; without `wallpaper` it has no Wallpaper interface.
  void StartPortal(bool wallpaper = true) {
    portal_ = std::make_unique<PortalThread>(bus_->address(), wallpaper, script_);
    ASSERT_TRUE(portal_->Start());
  }

  test::FakeDesktop desk_;
  DesktopEnvironment env_;
  std::unique_ptr<test::PrivateSessionBus> bus_;
  PortalScript script_;
  std::unique_ptr<PortalThread> portal_;
};

TEST_F(PortalWallpaper, SucceedsOnlyWhenThePortalAnswersYes) {
  StartPortal();
  const WallpaperResult result = SetWallpaper(desk_.picture().string(), env_);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.backend, "portal");
  ASSERT_EQ(desk_.Copies().size(), 1u);
  const std::lock_guard<std::mutex> lock(script_.mutex);
  EXPECT_EQ(script_.uri.toStdString(), FileUri(desk_.Copies()[0]));
  EXPECT_EQ(script_.options.value("show-preview").toBool(), false);
  EXPECT_EQ(script_.options.value("set-on").toString(), "background");
}

TEST_F(PortalWallpaper, ADenialOrNoAnswerIsAFailureAndKeepsNoCopy) {
  StartPortal();
  struct Case {
    int answer;
    int delayMs;
    std::string reasonHas;
    WallpaperProblem problem;  // what the message says
  };
  const std::vector<Case> cases{
      {1, 50, "declined", WallpaperProblem::PortalDeclined},
      {2, 50, "response 2", WallpaperProblem::PortalRefused},
      {-1, 0, "did not answer within 1 s", WallpaperProblem::PortalNoAnswer},
      {0, 3000, "did not answer", WallpaperProblem::PortalNoAnswer},  // a yes after the limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reasonHas);
    script_.answer = c.answer;
    script_.delayMs = c.delayMs;
    const WallpaperResult result = SetWallpaper(desk_.picture().string(), env_);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.unsupported);
    EXPECT_NE(result.reason.find(c.reasonHas), std::string::npos) << result.reason;
    EXPECT_EQ(result.problem, c.problem);
    EXPECT_TRUE(desk_.Copies().empty());
  }
}

TEST_F(PortalWallpaper, APortalWithoutTheInterfaceOrNoneIsUnsupported) {
  const WallpaperResult none = SetWallpaper(desk_.picture().string(), env_);
  EXPECT_FALSE(none.ok);
  EXPECT_TRUE(none.unsupported) << none.reason;
  StartPortal(false);
  const WallpaperResult without = SetWallpaper(desk_.picture().string(), env_);
  EXPECT_FALSE(without.ok);
  EXPECT_TRUE(without.unsupported) << without.reason;
  EXPECT_NE(without.reason.find("Wallpaper interface"), std::string::npos) << without.reason;
  EXPECT_EQ(without.problem, WallpaperProblem::NoPortal);
  env_.vars["DBUS_SESSION_BUS_ADDRESS"] = "disabled:";
  const WallpaperResult noBus = SetWallpaper(desk_.picture().string(), env_);
  EXPECT_TRUE(noBus.unsupported);
  EXPECT_EQ(noBus.problem, WallpaperProblem::NoSessionBus);
}

}  // namespace
}  // namespace morvi

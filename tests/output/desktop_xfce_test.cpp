// XFCE against the real xfconf-query and xfconfd, on a session bus of the test's own.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "output/desktop_linux.h"
#include "output/process_run.h"
#include "tests/output/desktop/desktop_fixture.h"
#include "tests/output/desktop/dummy_xserver.h"

namespace morvi {
namespace {

constexpr const char* kSystemPath = "/usr/bin:/bin";

// What Debian's desktop-base puts into the channel for a first login: two monitors by number,
// each with its colours and a picture in the older form, no workspace yet.
constexpr const char* kDebianDefaults = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-desktop" version="1.0">
  <property name="backdrop" type="empty">
    <property name="screen0" type="empty">
      <property name="monitor0" type="empty">
        <property name="color-style" type="int" value="1"/>
        <property name="image-path" type="string" value="/usr/share/images/desktop-base/default"/>
        <property name="image-show" type="bool" value="true"/>
        <property name="last-image" type="string" value="/usr/share/images/desktop-base/default"/>
      </property>
      <property name="monitor1" type="empty">
        <property name="color-style" type="int" value="1"/>
        <property name="image-path" type="string" value="/usr/share/images/desktop-base/default"/>
        <property name="last-image" type="string" value="/usr/share/images/desktop-base/default"/>
      </property>
    </property>
  </property>
</channel>
)";

class XfceWallpaper : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindTool("xfconf-query", kSystemPath).empty())
      GTEST_SKIP() << "xfconf-query is not installed (Debian packages xfconf, libxfconf-0-3)";
    env_ = desk_.Env("xfce", kSystemPath);
    // The system's defaults come from a folder of the test's own, not from /etc/xdg (Debian's
    // libxfce4util adds desktop-base's folder to it, when installed).
    std::filesystem::create_directories(SystemChannelFile().parent_path());
    env_.vars["XDG_CONFIG_DIRS"] = (desk_.root() / "xdg").string();
    bus_ = std::make_unique<test::PrivateSessionBus>(env_.vars,
                                                     std::vector<std::string>{"org.xfce.Xfconf"});
    if (!bus_->running()) GTEST_SKIP() << bus_->error();
    env_.vars["DBUS_SESSION_BUS_ADDRESS"] = bus_->address();
    const ProcessRun list = Query({"-l"});
    if (!list.Succeeded()) GTEST_SKIP() << "xfconfd does not answer: " << list.err;
  }
  void TearDown() override {
    if (bus_) bus_->StopService("org.xfce.Xfconf");
    bus_.reset();
  }
  void UseDebianDefaults() const {
    test::WriteFile(SystemChannelFile(), kDebianDefaults);
    RestartXfconfd();
  }

  // Where xfconfd reads the channel's system-wide defaults; written before xfconfd starts.
  std::filesystem::path SystemChannelFile() const {
    return desk_.root() / "xdg/xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml";
  }
  // Restarts xfconfd, so that it reads the system defaults written since.
  void RestartXfconfd() const { bus_->StopService("org.xfce.Xfconf"); }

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

// What xfdesktop shows is read back from the same properties.
TEST_F(XfceWallpaper, TheOwnerIsReadBackFromEveryWorkspace) {
  Set("/backdrop/screen0/monitorHDMI-1/workspace0/last-image", "string", "/old.png");
  Set("/backdrop/screen0/monitorHDMI-1/workspace1/last-image", "string", "/old.png");
  EXPECT_EQ(ReadWallpaperState(env_).owner, WallpaperOwner::User);
  ASSERT_TRUE(SetWallpaper(desk_.picture().string(), env_).ok);
  const WallpaperState ours = ReadWallpaperState(env_);
  EXPECT_EQ(ours.desktop, "xfce");
  EXPECT_EQ(ours.owner, WallpaperOwner::Morvi);
  EXPECT_TRUE(ours.keptAcrossSessions);
  // The user changes the picture of one workspace only.
  Set("/backdrop/screen0/monitorHDMI-1/workspace1/last-image", "string", "/theirs.png");
  const WallpaperState theirs = ReadWallpaperState(env_);
  EXPECT_EQ(theirs.owner, WallpaperOwner::User);
  EXPECT_EQ(theirs.shown, "/theirs.png");
}

// A home and data folder whose names are not UTF-8: xfconf keeps its values as UTF-8 text
// (D-Bus strings), so the name is refused before anything is written.
TEST_F(XfceWallpaper, ANameThatIsNotUtf8IsRefusedUntouched) {
  const std::string workspace = "/backdrop/screen0/monitorHDMI-1/workspace0";
  Set(workspace + "/last-image", "string", "/usr/share/backgrounds/old.png");
  Set(workspace + "/image-style", "int", "5");
  const test::FakeDesktop bytes(test::kNonUtf8Name, test::kNonUtf8Name);
  const DesktopEnvironment env = test::WithHomeOf(env_, bytes);
  const WallpaperResult result = SetWallpaper(bytes.picture().string(), env);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.refusedName) << result.reason;
  EXPECT_FALSE(std::filesystem::exists(bytes.wallpaperFolder()));
  EXPECT_EQ(Get(workspace + "/last-image"), "/usr/share/backgrounds/old.png");
  EXPECT_EQ(Get(workspace + "/image-style"), "5");
}

// Two monitors by their output names: each its own picture on each of its workspaces; a
// monitor xfdesktop knew before that is not connected now gets the primary's.
TEST_F(XfceWallpaper, EachMonitorGetsItsOwnPicture) {
  Set("/backdrop/screen0/monitorHDMI-1/workspace0/last-image", "string", "/old.png");
  Set("/backdrop/screen0/monitorHDMI-1/workspace1/last-image", "string", "/old.png");
  Set("/backdrop/screen0/monitorVGA-1/workspace0/last-image", "string", "/old.png");
  const std::filesystem::path a = desk_.root() / "a.bmp", b = desk_.root() / "b.bmp";
  test::WriteSmallBmp(a, 1);
  test::WriteSmallBmp(b, 2);
  const WallpaperResult result = SetMonitorWallpapers(
      {{{"HDMI-1", 0, 0, 1920, 1080}, a}, {{"DP-2", 1920, 0, 1080, 1920}, b}}, "", env_);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_FALSE(SpansMonitors(env_));
  std::string copyA, copyB;
  for (const auto& copy : desk_.Copies())
    (test::ReadFile(copy) == test::ReadFile(a) ? copyA : copyB) = copy.string();
  ASSERT_FALSE(copyA.empty());
  ASSERT_FALSE(copyB.empty());
  EXPECT_EQ(Get("/backdrop/screen0/monitorHDMI-1/workspace0/last-image"), copyA);
  EXPECT_EQ(Get("/backdrop/screen0/monitorHDMI-1/workspace1/last-image"), copyA);
  EXPECT_EQ(Get("/backdrop/screen0/monitorDP-2/workspace0/last-image"), copyB);
  EXPECT_EQ(Get("/backdrop/screen0/monitorDP-2/workspace0/image-style"), "1");
  EXPECT_EQ(Get("/backdrop/screen0/monitorVGA-1/workspace0/last-image"), copyA);

  // Without names, by number, as xfdesktop before 4.12 names them. Their workspaces are set
  // first: on Debian, libxfce4util always reads desktop-base's defaults too, whatever
  // XDG_CONFIG_DIRS says, so where desktop-base is installed monitor0 and monitor1 already
  // hold image-path and last-image, and a picture property the test does not write may or
  // may not be there.
  Set("/backdrop/screen0/monitor0/workspace0/last-image", "string", "/old.png");
  Set("/backdrop/screen0/monitor1/workspace0/last-image", "string", "/old.png");
  ASSERT_TRUE(
      SetMonitorWallpapers({{{"", 0, 0, 1920, 1080}, a}, {{"", 1920, 0, 1080, 1920}, b}}, "", env_)
          .ok);
  for (const auto& copy : desk_.Copies())
    (test::ReadFile(copy) == test::ReadFile(a) ? copyA : copyB) = copy.string();
  EXPECT_EQ(Get("/backdrop/screen0/monitor0/workspace0/last-image"), copyA);
  EXPECT_EQ(Get("/backdrop/screen0/monitor1/workspace0/last-image"), copyB);
  // Both pictures are Morvi's.
  EXPECT_EQ(ReadWallpaperState(env_).owner, WallpaperOwner::Morvi);
}

TEST_F(XfceWallpaper, AFreshChannelGetsTheFormXfdesktopTakesOverAtItsFirstStart) {
  const WallpaperResult result = SetWallpaper(desk_.picture().string(), env_);
  ASSERT_TRUE(result.ok) << result.reason;
  const auto copies = desk_.Copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(Get("/backdrop/screen0/monitor0/image-path"), copies[0].string());
  EXPECT_EQ(Get("/backdrop/screen0/monitor0/image-style"), "1");
}

TEST_F(XfceWallpaper, DebiansFirstLoginDefaultsAreReplacedOnEveryMonitor) {
  UseDebianDefaults();
  ASSERT_EQ(Get("/backdrop/screen0/monitor1/image-path"), "/usr/share/images/desktop-base/default");

  ASSERT_TRUE(SetWallpaper(desk_.picture().string(), env_).ok);
  const auto copies = desk_.Copies();
  ASSERT_EQ(copies.size(), 1u);
  for (const std::string monitor : {"monitor0", "monitor1"}) {
    const std::string prefix = "/backdrop/screen0/" + monitor + "/";
    EXPECT_EQ(Get(prefix + "image-path"), copies[0].string()) << monitor;
    EXPECT_EQ(Get(prefix + "last-image"), copies[0].string()) << monitor;
    EXPECT_EQ(Get(prefix + "image-style"), "1") << monitor;
    EXPECT_EQ(Get(prefix + "color-style"), "1") << monitor;
  }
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

// The real xfdesktop on an Xvfb server of the test's own: the picture it shows when Morvi set
// it before xfdesktop's first start and while it runs, on a fresh channel and on Debian's.
class XfdesktopOnXvfb : public XfceWallpaper, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    XfceWallpaper::SetUp();
    if (IsSkipped()) return;
    for (const char* tool : {"Xvfb", "xfdesktop"})
      if (FindTool(tool, kSystemPath).empty())
        GTEST_SKIP() << tool << " is not installed (Debian packages xvfb, xfdesktop4)";
    xvfb_.setProcessEnvironment(Environment());
    xvfb_.start(QString::fromStdString(FindTool("Xvfb", kSystemPath).string()),
                {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
    if (!xvfb_.waitForStarted(5000)) GTEST_SKIP() << "Xvfb could not be started";
    while (!xvfb_.canReadLine() && xvfb_.waitForReadyRead(10000)) {
    }
    const QByteArray display = xvfb_.readLine().trimmed();
    if (display.isEmpty())
      GTEST_SKIP() << "Xvfb did not start: " << xvfb_.readAllStandardError().toStdString();
    env_.vars["DISPLAY"] = ":" + display.toStdString();
    if (GetParam()) UseDebianDefaults();
  }
  void TearDown() override {
    for (QProcess* p : {&xfdesktop_, &xvfb_}) {
      if (p == &xvfb_) XfceWallpaper::TearDown();
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(5000)) {
        p->kill();
        p->waitForFinished(5000);
      }
    }
  }
  QProcessEnvironment Environment() const {
    QProcessEnvironment environment;
    for (const auto& [name, value] : env_.vars)
      environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    return environment;
  }
  void StartXfdesktop() {
    xfdesktop_.setProcessEnvironment(Environment());
    xfdesktop_.setStandardOutputFile(QProcess::nullDevice());
    xfdesktop_.setStandardErrorFile(QProcess::nullDevice());
    xfdesktop_.start(QString::fromStdString(FindTool("xfdesktop", kSystemPath).string()),
                     {"--disable-wm-check"});
    ASSERT_TRUE(xfdesktop_.waitForStarted(5000));
  }
  // The picture of workspace 0 of the monitor that xfdesktop names after its output, once it
  // has written it; "" after 15 s without.
  std::string ShownPicture(const std::string& unlike = "") const {
    static const std::regex kOwn(
        R"(^(/backdrop/screen0/monitor[^/]*[^/0-9][^/]*/workspace0/)last-image$)");
    for (int i = 0; i < 150; ++i) {
      std::istringstream lines(Query({"-l"}).out);
      for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, kOwn)) continue;
        const std::string picture = Get(line);
        if (picture == unlike) continue;
        EXPECT_EQ(Get(match[1].str() + "image-style"), "1") << line;
        return picture;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }

  QProcess xvfb_;
  QProcess xfdesktop_;
};

TEST_P(XfdesktopOnXvfb, ShowsThePictureSetBeforeItsFirstStartAndWhileItRuns) {
  ASSERT_TRUE(SetWallpaper(desk_.picture().string(), env_).ok);
  const auto first = desk_.Copies();
  ASSERT_EQ(first.size(), 1u);
  StartXfdesktop();
  EXPECT_EQ(ShownPicture(), first[0].string());

  test::WriteSmallBmp(desk_.picture(), 9);
  ASSERT_TRUE(SetWallpaper(desk_.picture().string(), env_).ok);
  std::string second;
  for (const auto& copy : desk_.Copies())
    if (copy != first[0]) second = copy.string();
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(ShownPicture(first[0].string()), second);
}

INSTANTIATE_TEST_SUITE_P(Channel, XfdesktopOnXvfb, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& channel) {
                           return channel.param ? "DebianDefaults" : "Fresh";
                         });

// The real xfdesktop on an X server with two RandR outputs of different sizes (Xorg's dummy
// driver): each output shows the picture of its monitor, found by the output's name, centred
// at its own size, as Morvi makes one picture per monitor.
class XfdesktopOnTwoOutputs : public XfdesktopOnXvfb {
 protected:
  void SetUp() override {
    XfceWallpaper::SetUp();
    if (IsSkipped()) return;
    if (FindTool("xfdesktop", kSystemPath).empty())
      GTEST_SKIP() << "xfdesktop is not installed (Debian package xfdesktop4)";
    x_ = std::make_unique<test::DummyXServer>(
        std::vector<test::XOutput>{{640, 480, 0, 0}, {320, 400, 640, 0}});
    if (!x_->running()) GTEST_SKIP() << x_->error();
    env_.vars["DISPLAY"] = x_->display();
    if (GetParam()) UseDebianDefaults();
  }
  void TearDown() override {
    XfdesktopOnXvfb::TearDown();
    x_.reset();
  }
  // Whether xfdesktop has written its pictures of both outputs, under their names.
  bool NamesItsOutputs() const {
    const auto deadline = std::chrono::steady_clock::now() + test::kHangDeadline;
    do {
      const std::string listed = Query({"-l"}).out;
      if (listed.find("/backdrop/screen0/monitorDUMMY0/workspace0/last-image") !=
              std::string::npos &&
          listed.find("/backdrop/screen0/monitorDUMMY1/workspace0/last-image") != std::string::npos)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }
  static void WriteColour(const std::filesystem::path& file, int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
  }

  std::unique_ptr<test::DummyXServer> x_;
};

TEST_P(XfdesktopOnTwoOutputs, EachOutputShowsItsMonitorsPicture) {
  StartXfdesktop();
  ASSERT_TRUE(NamesItsOutputs()) << "xfdesktop did not name its monitors";
  const std::filesystem::path left = desk_.root() / "left.bmp";
  const std::filesystem::path right = desk_.root() / "right.bmp";
  WriteColour(left, 640, 480, Qt::red);
  WriteColour(right, 320, 400, Qt::blue);
  const WallpaperResult result =
      SetMonitorWallpapers({{Monitor{"DUMMY0", 0, 0, 640, 480, 1}, left},
                            {Monitor{"DUMMY1", 640, 0, 320, 400, 1}, right}},
                           "", env_);
  ASSERT_TRUE(result.ok) << result.reason;
  std::string leftCopy, rightCopy;
  for (const auto& copy : desk_.Copies())
    (test::ReadFile(copy) == test::ReadFile(left) ? leftCopy : rightCopy) = copy.string();
  for (const auto& [output, copy] :
       {std::pair{"DUMMY0", leftCopy}, std::pair{"DUMMY1", rightCopy}}) {
    const std::string workspace = std::string("/backdrop/screen0/monitor") + output + "/workspace0";
    EXPECT_EQ(Get(workspace + "/last-image"), copy) << output;
    EXPECT_EQ(Get(workspace + "/image-style"), "1") << output;
  }
  // What the screen shows: each picture fills its own output, corner to corner.
  for (const auto& [x, y] : {std::pair{1, 1}, std::pair{638, 478}})
    EXPECT_EQ(x_->PixelOnceShown(x, y, 0xff0000), 0xff0000u) << x << "," << y;
  for (const auto& [x, y] : {std::pair{641, 1}, std::pair{958, 398}})
    EXPECT_EQ(x_->PixelOnceShown(x, y, 0x0000ff), 0x0000ffu) << x << "," << y;

  // Read back, the wallpaper is Morvi's; once the user gives one output a picture of their
  // own (as xfdesktop's settings do), it is theirs, and that output shows it.
  EXPECT_EQ(ReadWallpaperState(env_).owner, WallpaperOwner::Morvi);
  const std::filesystem::path own = desk_.root() / "own.bmp";
  WriteColour(own, 320, 400, Qt::green);
  Set("/backdrop/screen0/monitorDUMMY1/workspace0/last-image", "string", own.string());
  EXPECT_EQ(x_->PixelOnceShown(700, 200, 0x00ff00), 0x00ff00u);
  EXPECT_EQ(ReadWallpaperState(env_).owner, WallpaperOwner::User);
}

INSTANTIATE_TEST_SUITE_P(Channel, XfdesktopOnTwoOutputs, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& channel) {
                           return channel.param ? "DebianDefaults" : "Fresh";
                         });

}  // namespace
}  // namespace morvi

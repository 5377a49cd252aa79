// GNOME, Cinnamon and MATE against the real gsettings, with the keyfile backend in a
// temporary home: every key is read back after it was set.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QUrl>
#include <ostream>

#include "output/desktop_linux.h"
#include "output/process_run.h"
#include "tests/output/desktop/desktop_fixture.h"

namespace morvi {
namespace {

constexpr const char* kSystemPath = "/usr/bin:/bin";

struct GsettingsDesktop {
  std::string desktop;
  std::string schema;
  std::string package;                // the Debian package with the schema
  std::vector<std::string> uriKeys;   // hold the copy's file URI
  std::vector<std::string> pathKeys;  // hold the copy's path
};
void PrintTo(const GsettingsDesktop& d, std::ostream* os) { *os << d.desktop; }

const std::vector<GsettingsDesktop>& Desktops() {
  static const std::vector<GsettingsDesktop> desktops{
      {"gnome",
       "org.gnome.desktop.background",
       "gsettings-desktop-schemas",
       {"picture-uri", "picture-uri-dark"},
       {}},
      {"cinnamon", "org.cinnamon.desktop.background", "cinnamon-desktop-data", {"picture-uri"}, {}},
      {"mate", "org.mate.background", "mate-desktop-common", {}, {"picture-filename"}},
  };
  return desktops;
}

class Gsettings {
 public:
  explicit Gsettings(const DesktopEnvironment& env) : env_(env) {}
  std::string Get(const std::string& schema, const std::string& key) const {
    const ProcessRun run = RunTool(FindTool("gsettings", kSystemPath), {"get", schema, key},
                                   env_.vars, std::chrono::milliseconds(10000));
    EXPECT_TRUE(run.Succeeded()) << run.err;
    return run.out;
  }
  void Set(const std::string& schema, const std::string& key, const std::string& value) const {
    const ProcessRun run = RunTool(FindTool("gsettings", kSystemPath), {"set", schema, key, value},
                                   env_.vars, std::chrono::milliseconds(10000));
    EXPECT_TRUE(run.Succeeded()) << run.err;
  }
  bool HasSchema(const std::string& schema) const {
    const ProcessRun run = RunTool(FindTool("gsettings", kSystemPath), {"list-schemas"}, env_.vars,
                                   std::chrono::milliseconds(10000));
    return run.Succeeded() && ("\n" + run.out).find("\n" + schema + "\n") != std::string::npos;
  }

 private:
  const DesktopEnvironment& env_;
};

DesktopEnvironment KeyfileEnv(const test::FakeDesktop& desk, const std::string& desktop) {
  DesktopEnvironment env = desk.Env(desktop, kSystemPath);
  env.vars["GSETTINGS_BACKEND"] = "keyfile";
  return env;
}

std::string FileOfUri(const std::string& printed) {
  return QUrl::fromEncoded(QByteArray::fromStdString(test::UnquoteGVariant(printed)),
                           QUrl::StrictMode)
      .toLocalFile()
      .toStdString();
}

class GsettingsWallpaper : public ::testing::TestWithParam<GsettingsDesktop> {
 protected:
  void SetUp() override {
    if (FindTool("gsettings", kSystemPath).empty())
      GTEST_SKIP() << "gsettings is not installed (Debian package libglib2.0-bin)";
    const DesktopEnvironment env = KeyfileEnv(desk_, GetParam().desktop);
    if (!Gsettings(env).HasSchema(GetParam().schema))
      GTEST_SKIP() << GetParam().schema << " is not installed (Debian package "
                   << GetParam().package << ")";
  }
  test::FakeDesktop desk_;
};

TEST_P(GsettingsWallpaper, SetsPictureAndCentredOptionReadBackFromTheStore) {
  const GsettingsDesktop& d = GetParam();
  const DesktopEnvironment env = KeyfileEnv(desk_, d.desktop);
  const Gsettings gsettings(env);
  gsettings.Set(d.schema, "picture-options", "'zoom'");

  const WallpaperResult result = SetWallpaper(desk_.picture().string(), env);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.backend, d.desktop);
  const auto copies = desk_.Copies();
  ASSERT_EQ(copies.size(), 1u);
  const std::string copy = copies[0].string();

  EXPECT_EQ(gsettings.Get(d.schema, "picture-options"), "'centered'\n");
  for (const std::string& key : d.uriKeys)
    EXPECT_EQ(FileOfUri(gsettings.Get(d.schema, key)), copy) << key;
  for (const std::string& key : d.pathKeys)
    EXPECT_EQ(test::UnquoteGVariant(gsettings.Get(d.schema, key)), copy) << key;

  // The next drop: a fresh name in every key, the old copy gone.
  ASSERT_TRUE(SetWallpaper(desk_.picture().string(), env).ok);
  const auto next = desk_.Copies();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_NE(next[0], copies[0]);
  for (const std::string& key : d.uriKeys)
    EXPECT_EQ(FileOfUri(gsettings.Get(d.schema, key)), next[0].string()) << key;
  for (const std::string& key : d.pathKeys)
    EXPECT_EQ(test::UnquoteGVariant(gsettings.Get(d.schema, key)), next[0].string()) << key;
}

TEST_P(GsettingsWallpaper, AMissingPictureLeavesEveryKeyAsItWas) {
  const GsettingsDesktop& d = GetParam();
  const DesktopEnvironment env = KeyfileEnv(desk_, d.desktop);
  const Gsettings gsettings(env);
  gsettings.Set(d.schema, "picture-options", "'zoom'");
  std::vector<std::string> keys = d.uriKeys;
  keys.insert(keys.end(), d.pathKeys.begin(), d.pathKeys.end());
  std::vector<std::string> before;
  for (const std::string& key : keys) before.push_back(gsettings.Get(d.schema, key));

  const WallpaperResult result = SetWallpaper((desk_.root() / "gone.bmp").string(), env);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(gsettings.Get(d.schema, "picture-options"), "'zoom'\n");
  for (std::size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(gsettings.Get(d.schema, keys[i]), before[i]);
}

// Two monitors, landscape 1920 x 1080 and portrait 1080 x 1920 to its right: these desktops
// show one picture over both, so they get the 3000 x 1920 picture of the whole desktop,
// spanned.
TEST_P(GsettingsWallpaper, SeveralMonitorsGetTheWholeDesktopSpanned) {
  const GsettingsDesktop& d = GetParam();
  const DesktopEnvironment env = KeyfileEnv(desk_, d.desktop);
  const Gsettings gsettings(env);
  ASSERT_TRUE(SpansMonitors(env));
  const std::filesystem::path whole = desk_.root() / "morvi-desktop.bmp";
  QImage picture(3000, 1920, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(QString::fromStdString(whole.string()), "BMP"));
  const std::vector<MonitorFile> monitors{{{"", 0, 0, 1920, 1080}, desk_.picture()},
                                          {{"", 1920, 0, 1080, 1920}, desk_.picture()}};

  const WallpaperResult result = SetMonitorWallpapers(monitors, whole.string(), env);
  ASSERT_TRUE(result.ok) << result.reason;
  const auto copies = desk_.Copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(QImage(QString::fromStdString(copies[0].string())).size(), QSize(3000, 1920));
  EXPECT_EQ(gsettings.Get(d.schema, "picture-options"), "'spanned'\n");
  for (const std::string& key : d.uriKeys)
    EXPECT_EQ(FileOfUri(gsettings.Get(d.schema, key)), copies[0].string()) << key;
  for (const std::string& key : d.pathKeys)
    EXPECT_EQ(test::UnquoteGVariant(gsettings.Get(d.schema, key)), copies[0].string()) << key;

  // Back to one monitor: centred again.
  ASSERT_TRUE(SetWallpaper(desk_.picture().string(), env).ok);
  EXPECT_EQ(gsettings.Get(d.schema, "picture-options"), "'centered'\n");
  // Without the whole desktop's picture nothing is set.
  EXPECT_FALSE(SetMonitorWallpapers(monitors, "", env).ok);
  EXPECT_EQ(gsettings.Get(d.schema, "picture-options"), "'centered'\n");
}

// The path of a file URI as its bytes (percent-decoded), whatever they are.
std::string BytesOfUri(const std::string& printed) {
  const std::string uri = test::UnquoteGVariant(printed);
  if (uri.rfind("file://", 0) != 0) return {};
  return QByteArray::fromPercentEncoding(QByteArray::fromStdString(uri.substr(7))).toStdString();
}

// A home and data folder whose names are not UTF-8: a URI carries any bytes, so GNOME and
// Cinnamon show the very copy; MATE keeps a path, which GSettings holds only as UTF-8 text,
// so it is refused before anything is written.
TEST_P(GsettingsWallpaper, ANameThatIsNotUtf8IsShownAsItIsOrRefusedUntouched) {
  const GsettingsDesktop& d = GetParam();
  const test::FakeDesktop bytes(test::kNonUtf8Name, test::kNonUtf8Name);
  const DesktopEnvironment env = test::WithHomeOf(KeyfileEnv(desk_, d.desktop), bytes);
  const Gsettings gsettings(env);
  gsettings.Set(d.schema, "picture-options", "'zoom'");

  const WallpaperResult result = SetWallpaper(bytes.picture().string(), env);
  if (d.pathKeys.empty()) {
    ASSERT_TRUE(result.ok) << result.reason;
    const auto copies = bytes.Copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(gsettings.Get(d.schema, "picture-options"), "'centered'\n");
    for (const std::string& key : d.uriKeys)
      EXPECT_EQ(BytesOfUri(gsettings.Get(d.schema, key)), copies[0].string()) << key;
    EXPECT_EQ(ReadWallpaperState(env).owner, WallpaperOwner::Morvi);
  } else {
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.refusedName) << result.reason;
    EXPECT_TRUE(bytes.Copies().empty());
    EXPECT_FALSE(std::filesystem::exists(bytes.wallpaperFolder()));
    EXPECT_EQ(gsettings.Get(d.schema, "picture-options"), "'zoom'\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, GsettingsWallpaper, ::testing::ValuesIn(Desktops()),
                         [](const ::testing::TestParamInfo<GsettingsDesktop>& p) {
                           return p.param.desktop;
                         });

TEST(GsettingsWallpaperStore, ASettingThatWentNowhereIsAFailure) {
  if (FindTool("gsettings", kSystemPath).empty())
    GTEST_SKIP() << "gsettings is not installed (Debian package libglib2.0-bin)";
  // No GSETTINGS_BACKEND and no session bus: dconf cannot store it, yet gsettings exits 0.
  test::FakeDesktop desk;
  DesktopEnvironment env = desk.Env("gnome", kSystemPath);
  const WallpaperResult result = SetWallpaper(desk.picture().string(), env);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.reason.find("org.gnome.desktop.background"), std::string::npos) << result.reason;
  EXPECT_TRUE(desk.Copies().empty());
}

// dconf, the store GNOME really uses, with a home whose name is not UTF-8: the bus and its
// dconf service get the home's very bytes, as a login would give them. The URI holds those
// bytes, the setting is judged set, and the copy it names stays.
TEST(GsettingsWallpaperStore, DconfTakesANameThatIsNotUtf8AsItsBytes) {
  if (FindTool("gsettings", kSystemPath).empty() || FindTool("dconf", kSystemPath).empty())
    GTEST_SKIP() << "gsettings or dconf is not installed (libglib2.0-bin, dconf-cli, "
                    "dconf-service, dconf-gsettings-backend)";
  const test::FakeDesktop bytes(test::kNonUtf8Name, test::kNonUtf8Name);
  DesktopEnvironment env = bytes.Env("gnome", kSystemPath);
  env.vars["GSETTINGS_BACKEND"] = "dconf";
  test::PrivateSessionBus bus(env.vars, {"ca.desrt.dconf"});
  ASSERT_TRUE(bus.running()) << bus.error();
  env.vars["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  const Gsettings gsettings(env);
  if (!gsettings.HasSchema("org.gnome.desktop.background"))
    GTEST_SKIP() << "gsettings-desktop-schemas is not installed";
  gsettings.Set("org.gnome.desktop.background", "picture-options", "'zoom'");

  const WallpaperResult result = SetWallpaper(bytes.picture().string(), env);
  ASSERT_TRUE(result.ok) << result.reason;
  const auto copies = bytes.Copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(gsettings.Get("org.gnome.desktop.background", "picture-options"), "'centered'\n");
  for (const char* key : {"picture-uri", "picture-uri-dark"})
    EXPECT_EQ(BytesOfUri(gsettings.Get("org.gnome.desktop.background", key)), copies[0].string())
        << key;
  EXPECT_EQ(ReadWallpaperState(env).owner, WallpaperOwner::Morvi);
  // The service wrote its database into the home of those bytes, and nowhere else.
  bus.StopService("ca.desrt.dconf");
  EXPECT_TRUE(std::filesystem::is_regular_file(bytes.home() / ".config" / "dconf" / "user"));
  EXPECT_TRUE(std::filesystem::is_regular_file(copies[0]));
}

}  // namespace
}  // namespace morvi

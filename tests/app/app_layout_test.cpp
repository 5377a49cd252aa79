// Where the program's files lie: beside the executable (build tree, unpacked copy) or, when
// installed, data in share/morvi, the user's styles in XDG_DATA_HOME and the settings in
// XDG_CONFIG_HOME. Fake installed trees in temporary folders; the environment is injected.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/app_paths.h"
#include "app/drop_pipeline.h"
#include "app/messages.h"
#include "app/startup.h"
#include "app/style_list.h"
#include "profiles/last_picture.h"
#include "qt_text/qt_text_renderer.h"
#include "tests/app/app_test_support.h"
#include "tests/support/test_support.h"

namespace morvi::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;

constexpr std::chrono::year_month_day kToday{2027y / std::chrono::April / 15d};

// <root>/bin, <root>/share/morvi with the shipped data, and a home with XDG folders.
class InstalledTree {
 public:
  InstalledTree() {
    fs::create_directories(bin());
    fs::create_directories(share());
    fs::create_directories(userStyles());
    fs::copy_file(SourceDataDir() / "morvi.dat", share() / "morvi.dat");
  }
  fs::path bin() const { return root / "bin"; }
  fs::path share() const { return root / "share" / "morvi"; }
  fs::path home() const { return root / "home"; }
  fs::path config() const { return home() / ".config" / "morvi"; }
  fs::path userStyles() const { return home() / ".local" / "share" / "morvi"; }
  Env env() const {
    return {{"HOME", home().string()},
            {"XDG_CONFIG_HOME", (home() / ".config").string()},
            {"XDG_DATA_HOME", (home() / ".local" / "share").string()}};
  }
  AppLayout layout() const { return ResolveAppLayout(bin().string(), env()); }
  TempDir root;
};

TEST(AppLayout, DataBesideTheExecutableKeepsEverythingThere) {
  for (const char* dataFile : {"morvi.dat", "basic.style", "Morvi.ini"}) {
    SCOPED_TRACE(dataFile);
    InstalledTree tree;  // share/morvi exists too: the data beside wins (a build tree in a prefix)
    WriteFile(tree.bin() / dataFile, "");
    const AppLayout layout = tree.layout();
    EXPECT_FALSE(layout.installed);
    EXPECT_EQ(layout.dataFolder, tree.bin().string());
    EXPECT_EQ(layout.settingsFolder, tree.bin().string());
    EXPECT_EQ(layout.userStyleFolder, "");
    EXPECT_EQ(layout.SettingsPath(), (tree.bin() / "Morvi.ini").string());
    EXPECT_EQ(layout.StyleFolders(), (std::vector<fs::path>{tree.bin()}));
  }
}

TEST(AppLayout, WithoutDataOrAnInstallationAroundItStaysBeside) {
  TempDir dir;
  fs::create_directories(dir / "bin");
  const AppLayout layout = ResolveAppLayout((dir / "bin").string() + "/", {{"HOME", "/home/x"}});
  EXPECT_FALSE(layout.installed);
  EXPECT_EQ(layout.dataFolder, (dir / "bin").string());
  EXPECT_EQ(layout.SettingsPath(), (dir / "bin" / "Morvi.ini").string());
}

TEST(AppLayout, InstalledReadsShareAndKeepsTheUsersFilesInTheXdgFolders) {
  InstalledTree tree;
  struct Case {
    const char* what;
    Env env;
    std::string styles;    // expected user style folder
    std::string settings;  // expected settings folder
  };
  const std::string home = tree.home().string();
  const Case cases[] = {
      {"XDG folders", tree.env(), tree.userStyles().string(), tree.config().string()},
      {"only HOME", {{"HOME", home}}, home + "/.local/share/morvi", home + "/.config/morvi"},
      {"relative XDG folders are ignored",
       {{"HOME", home}, {"XDG_CONFIG_HOME", "rel/config"}, {"XDG_DATA_HOME", "rel/data"}},
       home + "/.local/share/morvi",
       home + "/.config/morvi"},
      {"XDG folders without HOME",
       {{"XDG_CONFIG_HOME", "/c/"}, {"XDG_DATA_HOME", "/d"}},
       "/d/morvi",
       "/c/morvi"},
      {"nothing set", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AppLayout layout = ResolveAppLayout(tree.bin().string(), c.env);
    EXPECT_TRUE(layout.installed);
    EXPECT_EQ(layout.dataFolder, tree.share().string());  // no "bin/.." in it
    EXPECT_EQ(layout.userStyleFolder, c.styles);
    EXPECT_EQ(layout.settingsFolder, c.settings);
    EXPECT_EQ(layout.SettingsPath(), c.settings.empty() ? "" : c.settings + "/Morvi.ini");
  }
  EXPECT_FALSE(fs::exists(tree.home() / ".config"));  // resolving creates nothing
}

TEST(AppLayout, TheUsersStyleOfANameReplacesTheShippedOne) {
  InstalledTree tree;
  WriteStyle(tree.share() / "basic.style", "Shipped basic", "s", "i");
  WriteStyle(tree.share() / "a.style", "A", "s", "i");
  WriteStyle(tree.share() / "C.style", "C", "s", "i");
  WriteStyle(tree.share() / "side.style", "Side", "s", "i");
  fs::create_directories(tree.userStyles() / "wallpaper");  // the wallpaper copies live here
  WriteStyle(tree.userStyles() / "basic.style", "My basic", "me", "i");
  WriteStyle(tree.userStyles() / "b.style", "B", "me", "i");
  WriteStyle(tree.userStyles() / "side.style", "Broken side", "me", nullptr);  // no Info
  const AppLayout layout = tree.layout();

  std::vector<std::string> listed;
  for (const StyleListEntry& e : ListStyles(layout.StyleFolders()))
    listed.push_back(e.info.Name + " " + e.path.string());
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "A " + (tree.share() / "a.style").string(),
                        "B " + (tree.userStyles() / "b.style").string(),
                        "My basic " + (tree.userStyles() / "basic.style").string(),
                        "C " + (tree.share() / "C.style").string(),
                    }));
  EXPECT_EQ(FindStyleFile(layout, "basic.style"), (tree.userStyles() / "basic.style").string());
  EXPECT_EQ(FindStyleFile(layout, "a.style"), (tree.share() / "a.style").string());
  EXPECT_EQ(FindStyleFile(layout, "none.style"), (tree.share() / "none.style").string());

  // Without a folder of the user's own, the shipped styles alone.
  fs::remove_all(tree.userStyles());
  EXPECT_EQ(ListStyles(layout.StyleFolders()).size(), 4u);
}

TEST(AppLayout, StartUpReadsTheInstalledFilesAndCreatesNothing) {
  InstalledTree tree;
  WriteStyle(tree.share() / "basic.style", "Shipped", "s", "i", "[Span]\nFrom=-1\nTo=1\n");
  WriteStyle(tree.userStyles() / "basic.style", "Mine", "me", "i", "[Span]\nFrom=0\nTo=5\n");
  fs::create_directories(tree.config());
  WriteSettingsFile(tree.config() / "Morvi.ini", {{"Quality", "77"}, {"RateHold", "0"}});
  AppState state;
  const StartupReport report = InitApplication(state, tree.layout(), kToday);
  EXPECT_FALSE(report.holidayMessage.has_value()) << *report.holidayMessage;
  EXPECT_EQ(state.SettingsPath, (tree.config() / "Morvi.ini").string());
  EXPECT_EQ(state.AppFolder, tree.share().string());
  EXPECT_EQ(state.settings.Quality, 77);
  EXPECT_EQ(state.settings.RateHold, 0);
  EXPECT_EQ(state.style.SpanTo, 5);  // the user's basic.style
  EXPECT_FALSE(state.holidays.Holidays.empty());
  EXPECT_EQ(FolderContents(tree.bin()), std::vector<std::string>{});
}

TEST(AppLayout, TheHolidayMessageNamesTheFileThatWasLookedFor) {
  InstalledTree tree;
  fs::remove(tree.share() / "morvi.dat");
  AppState state;
  const StartupReport installed = InitApplication(state, tree.layout(), kToday);
  ASSERT_TRUE(installed.holidayMessage.has_value());
  EXPECT_EQ(*installed.holidayMessage,
            std::string(messages::kHolidayFileBroken) + (tree.share() / "morvi.dat").string());
  const StartupReport beside = InitApplication(state, tree.bin().string(), kToday);
  ASSERT_TRUE(beside.holidayMessage.has_value());
  EXPECT_NE(beside.holidayMessage->find((tree.bin() / "morvi.dat").string()), std::string::npos);
}

TEST(AppLayout, PrepareSettingsFolder) {
  TempDir dir;
  const fs::path nested = dir / "a" / "b" / "morvi";
  EXPECT_TRUE(PrepareSettingsFolder((nested / "Morvi.ini").string()).ok);
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(PrepareSettingsFolder((nested / "Morvi.ini").string()).ok);  // already there
  WriteFile(dir / "file", "x");
  const WriteResult underAFile =
      PrepareSettingsFolder((dir / "file" / "morvi" / "Morvi.ini").string());
  EXPECT_FALSE(underAFile.ok);
  EXPECT_EQ(underAFile.system.where, (dir / "file" / "morvi").string());
  EXPECT_EQ(underAFile.system.error, ENOTDIR);
  EXPECT_FALSE(PrepareSettingsFolder("").ok);
}

class InstalledDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStyle(tree.share() / "a.style", "A", "s", "i", kSmallLayout);
    WriteStyle(tree.userStyles() / "mine.style", "Mine", "me", "i", kSmallLayout);
    WritePicture(pictures / "red.bmp", 4, 3, Qt::red, "BMP");
  }
  DropOutcome Drop(const AppLayout& layout, const std::string& styleFile) {
    InitApplication(state, layout, kToday);
    state.style.PanelPercent = 60;
    DropRequest request;
    request.widthText = "200";
    request.heightText = "200";
    request.files = {(pictures / "red.bmp").string()};
    request.styleFile = styleFile;
    DropContext context{state,  board,    [this] { return docs.path().string(); },
                        kToday, reporter, desktop};
    context.text = SystemTextRenderer();
    return RunDrop(request, context);
  }
  InstalledTree tree;
  TempDir docs, pictures;
  AppState state;
  Board board;
  EventLog log;
  RecordingReporter reporter{log};
  RecordingDesktop desktop{log};
};

TEST_F(InstalledDropTest, TheFirstDropCreatesTheSettingsFolderAndRecordsTheFullStylePath) {
  const std::vector<std::string> shipped = FolderContents(tree.share());
  const std::string mine = (tree.userStyles() / "mine.style").string();
  const DropOutcome outcome = Drop(tree.layout(), mine);
  EXPECT_EQ(outcome.status, DropStatus::Done);
  EXPECT_TRUE(outcome.settingsSaved);
  EXPECT_TRUE(outcome.lastPictureSaved);
  EXPECT_EQ(log.events,
            (std::vector<std::string>{"busy on", "message SavedUnderNameAbove", "busy off"}));
  const fs::path ini = tree.config() / "Morvi.ini";
  EXPECT_EQ(ReadSettingsFile(ini).at("RateHold"), "1");
  const LastPictureLoad load = LoadLastPicture(ini);
  ASSERT_EQ(load.status, LastPictureStatus::Found) << load.badKey;
  EXPECT_EQ(load.record.StyleFile, mine);
  EXPECT_EQ(load.record.Picture, (pictures / "red.bmp").string());
  EXPECT_EQ(load.record.OutputFile, (docs / "morvi.bmp").string());
  EXPECT_EQ(load.record.Month, 2027y / std::chrono::April);
  EXPECT_EQ(load.record.PanelPercent, 60);
  EXPECT_EQ(load.record.BoardWidth, 200);
  EXPECT_EQ(FolderContents(tree.share()), shipped);
  EXPECT_EQ(FolderContents(tree.bin()), std::vector<std::string>{});
}

TEST_F(InstalledDropTest, ABareStyleNameIsLookedUpInTheUsersFolderFirst) {
  WriteStyle(tree.share() / "mine.style", "Shipped mine", "s", "i", kSmallLayout);
  Drop(tree.layout(), "mine.style");
  EXPECT_EQ(LoadLastPicture(tree.config() / "Morvi.ini").record.StyleFile,
            (tree.userStyles() / "mine.style").string());
  Drop(tree.layout(), "a.style");
  EXPECT_EQ(LoadLastPicture(tree.config() / "Morvi.ini").record.StyleFile,
            (tree.share() / "a.style").string());
}

TEST_F(InstalledDropTest, WithNowhereToKeepTheSettingsThePictureIsStillWritten) {
  const AppLayout layout = ResolveAppLayout(tree.bin().string(), {});
  ASSERT_EQ(layout.SettingsPath(), "");
  const DropOutcome outcome = Drop(layout, (tree.share() / "a.style").string());
  EXPECT_EQ(outcome.status, DropStatus::Done);
  EXPECT_FALSE(outcome.settingsSaved);
  EXPECT_FALSE(outcome.lastPictureSaved);
  EXPECT_EQ(log.events, (std::vector<std::string>{"busy on", "message SettingsNotSaved",
                                                  "message SavedUnderNameAbove", "busy off"}));
  EXPECT_EQ(FolderContents(docs.path()), std::vector<std::string>{"morvi.bmp"});
  EXPECT_FALSE(fs::exists(tree.home() / ".config"));
}

}  // namespace
}  // namespace morvi::test

// The drop pipeline without widgets: the order of its steps, every message with its icon,
// what the settings file holds afterwards, and what is written where.

#include "app/drop_pipeline.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_paths.h"
#include "app/failure_text.h"
#include "app/messages.h"
#include "app/startup.h"
#include "profiles/state_lock.h"
#include "qt_text/qt_text_renderer.h"
#include "tests/app/app_test_support.h"
#include "tests/support/qt_environment.h"
#include "tests/support/qt_image.h"
#include "tests/support/test_support.h"

MORVI_QT_TEST_ENVIRONMENT(QGuiApplication);

namespace morvi::test {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

constexpr std::chrono::year_month_day kToday{2027y / std::chrono::April / 15d};
const std::string kSaved = std::string(messages::kNewLine) + messages::kSavedUnderNameAbove;

class DropPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStyle(app / "a.style", "A", "作者A", "説明A", kSmallLayout);
    WritePicture(pictures / "red.bmp", 4, 3, Qt::red, "BMP");
    WritePicture(pictures / "blue.jpg", 4, 3, Qt::blue, "JPG");
  }

  // Start-up as the program does it, from the temporary application folder.
  void Start() {
    InitApplication(state, app.path().string(), kToday);
    state.style.PanelPercent = 60;
  }

  DropRequest Request(std::vector<std::string> files) const {
    DropRequest request;
    request.widthText = "200";
    request.heightText = "200";
    request.files.assign(files.begin(), files.end());
    request.styleFile = "a.style";
    return request;
  }
  std::string Picture(const char* name) const { return (pictures / name).string(); }
  std::string Settings() const { return (app / "Morvi.ini").string(); }
  std::string Output(const char* extension) const {
    return AddBackslash(docs.path().string()) + "morvi" + extension;
  }

  DropOutcome Run(const DropRequest& request, const CommandLinePolicy& policy = {},
                  bool* settingsWarned = nullptr) {
    DropContext context{state,         board,    [this] { return documentsFolder; },
                        kToday,        reporter, desktop,
                        settingsWarned};
    context.text = SystemTextRenderer();
    return RunDrop(request, context, policy);
  }

  TempDir app, docs, pictures;
  std::string documentsFolder = docs.path().string();
  AppState state;
  Board board;
  EventLog log;
  RecordingReporter reporter{log};
  RecordingDesktop desktop{log};
};

TEST_F(DropPipelineTest, BmpDropWritesThePictureAndStoresTheTwoSwitches) {
  WriteSettingsFile(Settings(), {{"PictureType", "0"},
                                 {"Quality", "70"},
                                 {"Transparent", "25"},
                                 {"SetWallPaper", "1"},
                                 {"RateHold", "1"}});
  Start();
  state.style.PanelPercent = 90;  // the scroll bar moved: not stored
  DropRequest request = Request({Picture("red.bmp")});
  request.keepRatio = false;
  request.wallpaper = false;
  const DropOutcome outcome = Run(request);

  EXPECT_EQ(outcome.status, DropStatus::Done);
  EXPECT_EQ(outcome.fileName, Output(".bmp"));
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove", "busy off"}));
  ASSERT_EQ(reporter.messages.size(), 1u);
  EXPECT_EQ(reporter.messages[0].icon, MessageIcon::Information);
  EXPECT_EQ(reporter.messages[0].text, Output(".bmp") + kSaved);

  QImageReader written(QString::fromStdString(Output(".bmp")));
  EXPECT_EQ(written.format(), "bmp");
  EXPECT_EQ(written.size(), QSize(200, 200));
  EXPECT_EQ(FolderContents(docs.path()), (std::vector<std::string>{"morvi.bmp"}));

  const auto stored = ReadSettingsFile(Settings());
  EXPECT_EQ(stored.at("RateHold"), "0");
  EXPECT_EQ(stored.at("SetWallPaper"), "0");
  EXPECT_EQ(stored.at("Transparent"), "25");
  EXPECT_EQ(stored.at("PictureType"), "0");
  EXPECT_EQ(stored.at("Quality"), "70");
  EXPECT_EQ(state.settings.Transparent, 25);
  EXPECT_EQ(state.style.BoardWidth, 200);
  EXPECT_EQ(state.style.BoardHeight, 200);
}

TEST_F(DropPipelineTest, FileNamesAreJudgedByTheTextAfterTheLastDot) {
  WritePicture(pictures / "upper.JPG", 4, 3, Qt::blue, "JPG");
  WritePicture(pictures / "mixed.Jpeg", 4, 3, Qt::blue, "JPG");
  WritePicture(pictures / "caps.BMP", 4, 3, Qt::red, "BMP");
  WritePicture(pictures / "real.png", 4, 3, Qt::red, "PNG");
  std::filesystem::create_directory(pictures / "dir.d");
  WritePicture(pictures / "dir.d" / "noext", 4, 3, Qt::red, "BMP");
  struct Case {
    std::string file;
    std::string message;  // empty: accepted and written
  };
  const Case cases[] = {
      {Picture("upper.JPG"), ""},
      {Picture("mixed.Jpeg"), ""},
      {Picture("caps.BMP"), ""},
      {Picture("real.png"), "NotBmpOrJpeg"},  // PNG can be written but not dropped
      {Picture("x.gif"), "NotBmpOrJpeg"},
      {Picture("x.jpe"), "NotBmpOrJpeg"},
      {"picture", "NoFileExtension"},
      {Picture("dir.d") + "/noext", "NotBmpOrJpeg"},  // the dot of a folder name
      {Picture("red."), "NotBmpOrJpeg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir folder;  // a fresh Documents folder and no settings file for every case
    std::filesystem::remove(app / "Morvi.ini");
    documentsFolder = folder.path().string();
    log.events.clear();
    reporter.messages.clear();
    Start();
    Run(Request({c.file}));
    if (c.message.empty()) {
      EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove", "busy off"}));
      EXPECT_EQ(FolderContents(folder.path()), (std::vector<std::string>{"morvi.bmp"}));
      EXPECT_TRUE(std::filesystem::exists(app / "Morvi.ini"));
    } else {
      // Refused before the hourglass: nothing loaded, stored or written.
      EXPECT_EQ(log.events, (Events{"message " + c.message}));
      ASSERT_EQ(reporter.messages.size(), 1u);
      EXPECT_EQ(reporter.messages[0].icon, MessageIcon::Information);
      EXPECT_EQ(reporter.messages[0].text, c.message == "NoFileExtension"
                                               ? messages::kNoFileExtension
                                               : messages::kNotBmpOrJpeg);
      EXPECT_TRUE(FolderContents(folder.path()).empty());
      EXPECT_FALSE(std::filesystem::exists(app / "Morvi.ini"));
    }
  }
}

TEST_F(DropPipelineTest, RefusedDropLeavesTheSettingsFileUntouched) {
  const std::string original = "; mine\r\n[Setting]\r\nRateHold=1\r\nSetWallPaper=1\r\n";
  WriteFile(Settings(), original);
  Start();
  DropRequest request = Request({Picture("x.gif")});
  request.keepRatio = false;
  request.wallpaper = false;
  EXPECT_EQ(Run(request).status, DropStatus::Refused);
  request.files = {"noextension"};
  EXPECT_EQ(Run(request).status, DropStatus::Refused);
  EXPECT_EQ(ReadFile(Settings()), original);
  EXPECT_EQ(log.events, (Events{"message NotBmpOrJpeg", "message NoFileExtension"}));
}

TEST_F(DropPipelineTest, OnlyTheFirstDroppedFileIsUsed) {
  Start();
  DropRequest request = Request({Picture("red.bmp"), Picture("blue.jpg")});
  request.keepRatio = false;
  EXPECT_EQ(Run(request).status, DropStatus::Done);
  EXPECT_EQ(QColor(test::AsQImage(board.Image()).pixel(5, 5)), QColor(Qt::red));

  log.events.clear();
  request.files = {Picture("x.gif"), Picture("red.bmp")};
  EXPECT_EQ(Run(request).status, DropStatus::Refused);
  EXPECT_EQ(log.events, (Events{"message NotBmpOrJpeg"}));
}

TEST_F(DropPipelineTest, KeepRatioAndAnchorReachThePlacement) {
  Start();
  WritePicture(pictures / "wide.bmp", 4, 2, Qt::red, "BMP");
  DropRequest request = Request({Picture("wide.bmp")});
  request.keepRatio = true;
  request.drawPoint = 2;  // bottom-left: 200 x 100 at rows 100..199, black above
  Run(request);
  EXPECT_EQ(QColor(test::AsQImage(board.Image()).pixel(10, 10)), QColor(Qt::black));
  EXPECT_EQ(QColor(test::AsQImage(board.Image()).pixel(10, 150)), QColor(Qt::red));

  request.keepRatio = false;
  Run(request);
  EXPECT_EQ(QColor(test::AsQImage(board.Image()).pixel(10, 10)), QColor(Qt::red));
}

TEST_F(DropPipelineTest, AJpegIsSavedThenTheWallpaperRefusedAsNotBmp) {
  Start();
  state.settings.PictureType = 1;
  DropRequest request = Request({Picture("red.bmp")});
  request.wallpaper = true;
  const DropOutcome outcome = Run(request);
  EXPECT_EQ(outcome.fileName, Output(".jpg"));
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove",
                                "message WallpaperNeedsBmp", "busy off"}));
  EXPECT_EQ(reporter.messages[1].text, messages::kWallpaperNeedsBmp);
  EXPECT_EQ(reporter.messages[1].icon, MessageIcon::Information);
  EXPECT_EQ(QImageReader(QString::fromStdString(Output(".jpg"))).format(), "jpeg");
  EXPECT_EQ(ReadSettingsFile(Settings()).at("SetWallPaper"), "1");
}

TEST_F(DropPipelineTest, BmpWallpaperThenPreviewFollowTheSavedMessage) {
  Start();
  DropRequest request = Request({Picture("blue.jpg")});
  request.wallpaper = true;
  request.preview = true;
  Run(request);
  EXPECT_EQ(log.events,
            (Events{"busy on", "message SavedUnderNameAbove", "wallpaper " + Output(".bmp"),
                    "preview " + Output(".bmp"), "busy off"}));
}

TEST_F(DropPipelineTest, AnyFormatWrittenAsBmpCanBecomeTheWallpaper) {
  Start();
  state.settings.PictureType = 7;  // hand-edited: written as BMP
  DropRequest request = Request({Picture("red.bmp")});
  request.wallpaper = true;
  Run(request);
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove",
                                "wallpaper " + Output(".bmp"), "busy off"}));
}

TEST_F(DropPipelineTest, AnOverflowIsToldBeforeTheSavedMessageAndStillWrites) {
  Start();
  DropRequest request = Request({Picture("red.bmp")});
  request.widthText = "40";
  request.heightText = "30";
  const DropOutcome outcome = Run(request);
  EXPECT_TRUE(outcome.overflow);
  EXPECT_EQ(log.events, (Events{"busy on", "message CalendarOverflows",
                                "message SavedUnderNameAbove", "busy off"}));
  EXPECT_EQ(reporter.messages[0].text, messages::kCalendarOverflows);
  EXPECT_EQ(reporter.messages[0].icon, MessageIcon::Information);
  EXPECT_EQ(QImageReader(QString::fromStdString(Output(".bmp"))).size(), QSize(40, 30));
}

TEST_F(DropPipelineTest, BadSizeTextsAreRefusedAndKeepTheBoard) {
  Start();
  Run(Request({Picture("red.bmp")}));
  ASSERT_EQ(board.Width(), 200);
  const std::filesystem::path written = Output(".bmp");
  const std::string before = ReadFile(written);
  const std::string settingsBefore = ReadFile(Settings());
  const std::pair<const char*, const char*> sizes[] = {
      {"", "100"},      {"abc", "100"}, {"0", "100"},   {"-5", "100"},   {"12.5", "100"},
      {"100", "16385"}, {"100", " "},   {"100", "1e9"}, {"100", "0x10"},
  };
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(std::string(w) + " x " + h);
    log.events.clear();
    reporter.messages.clear();
    DropRequest request = Request({Picture("red.bmp")});
    request.widthText = w;
    request.heightText = h;
    request.keepRatio = false;
    EXPECT_EQ(Run(request).status, DropStatus::Refused);
    EXPECT_EQ(log.events, (Events{"message BadBoardSize"}));
    EXPECT_EQ(reporter.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(board.Width(), 200);
    EXPECT_EQ(board.Height(), 200);
  }
  EXPECT_EQ(ReadFile(written), before);
  EXPECT_EQ(ReadFile(Settings()), settingsBefore);
}

// The name is judged before the board is sized: a refused drop of a 16384 x 16384 board
// costs no gigabyte of memory, and the board keeps what the last drop made.
TEST_F(DropPipelineTest, ARefusedDropLeavesTheBoardAsItWas) {
  Start();
  ASSERT_EQ(Run(Request({Picture("red.bmp")})).status, DropStatus::Done);
  const QImage before = test::AsQImage(board.Image()).copy();
  for (const char* name : {"x.gif", "noextension", "missing.bmp"}) {
    DropRequest request = Request({Picture(name)});
    request.widthText = "16384";
    request.heightText = "16384";
    Run(request);
    EXPECT_EQ(board.Width(), before.width()) << name;
    EXPECT_EQ(board.Image(), before) << name;
  }
}

TEST_F(DropPipelineTest, ADropWithoutFileNamesIsRefused) {
  Start();
  EXPECT_EQ(Run(Request({})).status, DropStatus::Refused);
  EXPECT_EQ(log.events, (Events{"message NoFileDropped"}));
  EXPECT_TRUE(FolderContents(docs.path()).empty());
  EXPECT_FALSE(std::filesystem::exists(app / "Morvi.ini"));
}

TEST_F(DropPipelineTest, AnUnreadablePictureIsReportedWithItsNameAndNothingIsWritten) {
  WriteFile(pictures / "text.jpg", "not a picture at all");
  WriteFile(pictures / "empty.bmp", "");
  struct Case {
    std::string file;
    const char* message;
  };
  const Case cases[] = {
      {Picture("missing.bmp"), messages::kPictureNotFound},
      {Picture("text.jpg"), messages::kPictureNotAPicture},
      {Picture("empty.bmp"), messages::kPictureEmpty},
  };
  Start();
  // The calendar is prepared while the picture loads; a failed load keeps the state's style.
  const std::int32_t boardWidth = state.style.BoardWidth;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    log.events.clear();
    reporter.messages.clear();
    EXPECT_EQ(Run(Request({c.file})).status, DropStatus::Failed);
    EXPECT_EQ(state.style.BoardWidth, boardWidth);
    EXPECT_EQ(log.events, (Events{"busy on", "message PictureFailed", "busy off"}));
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(reporter.messages[0].text.rfind(c.message, 0), 0u) << reporter.messages[0].text;
    EXPECT_NE(reporter.messages[0].text.find(c.file), std::string::npos);
  }
  EXPECT_TRUE(FolderContents(docs.path()).empty());
  EXPECT_FALSE(std::filesystem::exists(app / "Morvi.ini"));
}

TEST_F(DropPipelineTest, AFailedWriteIsReportedInsteadOfTheSavedMessageAndNothingFollows) {
  Start();
  // A folder in the way of the picture: the write fails whoever runs the test.
  std::filesystem::create_directory(Output(".bmp"));
  DropRequest request = Request({Picture("red.bmp")});
  request.wallpaper = true;
  request.preview = true;
  const DropOutcome outcome = Run(request);
  EXPECT_EQ(outcome.status, DropStatus::Failed);
  EXPECT_EQ(log.events, (Events{"busy on", "message SaveFailed", "busy off"}));
  EXPECT_EQ(reporter.messages[0].icon, MessageIcon::Error);
  const std::string& text = reporter.messages[0].text;
  EXPECT_EQ(text.rfind(std::string(messages::kSaveFailed) + messages::kNewLine + Output(".bmp"), 0),
            0u)
      << text;
  // The settings were stored before the write, as every drop does.
  EXPECT_EQ(ReadSettingsFile(Settings()).at("SetWallPaper"), "1");
}

TEST_F(DropPipelineTest, AFailedSettingsWriteIsReportedAndTheRunGoesOn) {
  Start();
  std::filesystem::create_directory(Settings());
  const DropOutcome outcome = Run(Request({Picture("red.bmp")}));
  EXPECT_EQ(outcome.status, DropStatus::Done);
  EXPECT_FALSE(outcome.settingsSaved);
  EXPECT_FALSE(outcome.lastPictureSaved);
  // The record lives in the same file: one warning tells of both, and says where the
  // settings could be kept.
  EXPECT_EQ(log.events, (Events{"busy on", "message SettingsNotSaved",
                                "message SavedUnderNameAbove", "busy off"}));
  EXPECT_EQ(reporter.messages[0].icon, MessageIcon::Warning);
  // Word for word: every reason in it is Japanese.
  EXPECT_EQ(reporter.messages[0].text, std::string(messages::kSettingsNotSaved) + "\r\n" +
                                           Settings() + "\r\n" + messages::kWriteNotRegularFile +
                                           "\r\n" + messages::kSettingsElsewhere);

  // A window keeps the warning told: the next drop only says it saved the picture.
  bool warned = false;
  log.events.clear();
  Run(Request({Picture("red.bmp")}), {}, &warned);
  Run(Request({Picture("red.bmp")}), {}, &warned);
  EXPECT_EQ(log.events,
            (Events{"busy on", "message SettingsNotSaved", "message SavedUnderNameAbove",
                    "busy off", "busy on", "message SavedUnderNameAbove", "busy off"}));
}

// The window waits only a moment for another run's lock: then nothing is written, and the
// user is told at once instead of the window freezing.
TEST_F(DropPipelineTest, ALockHeldByAnotherRunIsToldAtOnceAndNothingIsWritten) {
  Start();
  const std::string settings = ReadFile(Settings());
  const std::chrono::milliseconds patience = StateLockPatience();
  SetStateLockPatience(0ms);
  ForeignStateLock other(Settings());
  ASSERT_TRUE(other.held());
  DropRequest request = Request({Picture("red.bmp")});
  request.wallpaper = true;
  const DropOutcome outcome = Run(request);
  SetStateLockPatience(patience);
  EXPECT_EQ(outcome.status, DropStatus::Failed);
  EXPECT_EQ(log.events, (Events{"busy on", "message SaveFailed", "busy off"}));
  EXPECT_EQ(reporter.messages[0].icon, MessageIcon::Error);
  EXPECT_EQ(reporter.messages[0].text.rfind(
                std::string(messages::kSaveFailed) + messages::kNewLine + messages::kWriteBusy, 0),
            0u)
      << reporter.messages[0].text;
  EXPECT_FALSE(std::filesystem::exists(Output(".bmp")));
  EXPECT_EQ(ReadFile(Settings()), settings);

  // Once the other run has let go, the same drop goes through.
  other.Release();
  log.events.clear();
  EXPECT_EQ(Run(request).status, DropStatus::Done);
  EXPECT_TRUE(std::filesystem::exists(Output(".bmp")));
}

TEST_F(DropPipelineTest, NoDocumentsFolderIsReported) {
  Start();
  documentsFolder.clear();
  EXPECT_EQ(Run(Request({Picture("red.bmp")})).status, DropStatus::Failed);
  EXPECT_EQ(log.events, (Events{"busy on", "message NoDocumentsFolder", "busy off"}));
  EXPECT_EQ(reporter.messages[0].icon, MessageIcon::Error);
}

TEST_F(DropPipelineTest, AFailedWallpaperOrPreviewIsReportedWithItsReason) {
  Start();
  WallpaperResult failed;
  failed.backend = "gnome";
  failed.reason = "gsettings exited with status 1: No such schema";
  failed.problem = WallpaperProblem::Tool;
  failed.tool = {ToolFailure::How::Exited, {"gsettings"}, 1, "No such schema"};
  desktop.wallpaperResult = failed;
  desktop.previewResult = false;
  DropRequest request = Request({Picture("red.bmp")});
  request.wallpaper = true;
  request.preview = true;
  const DropOutcome outcome = Run(request);
  EXPECT_EQ(outcome.status, DropStatus::Done);
  EXPECT_FALSE(outcome.wallpaperSet);
  EXPECT_TRUE(outcome.previewFailed);
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove",
                                "wallpaper " + Output(".bmp"), "message WallpaperFailed",
                                "preview " + Output(".bmp"), "message PreviewFailed", "busy off"}));
  // The tool's failure in Japanese; its own words quoted as its own.
  EXPECT_EQ(reporter.messages[1].text,
            "壁紙を設定できませんでした。\r\ngsettings が終了コード 1 で終わりました\r\n"
            "(gsettings の出力: No such schema)");
  EXPECT_EQ(reporter.messages[1].icon, MessageIcon::Error);

  // A data folder whose name the desktop cannot take says so in Japanese, then why.
  desktop.wallpaperResult = WallpaperResult{false, false, "xfce", "not UTF-8: /h\\xff", "", true};
  desktop.wallpaperResult.subject = "/h\\xff";
  request.preview = false;
  reporter.messages.clear();
  EXPECT_FALSE(Run(request).wallpaperSet);
  ASSERT_EQ(reporter.messages.size(), 2u);
  EXPECT_EQ(reporter.messages[1].text, std::string(messages::kWallpaperFailed) +
                                           messages::kNewLine + messages::kWallpaperNameNotUtf8 +
                                           messages::kNewLine + "/h\\xff");
}

// Each way the wallpaper can fail has its Japanese words; the English reason never shows.
TEST(WallpaperFailureText, EachProblemInJapanese) {
  struct Case {
    WallpaperResult result;
    std::string text;
  };
  auto make = [](WallpaperProblem problem, std::string subject = {}, ToolFailure tool = {},
                 WriteResult copy = {}) {
    WallpaperResult r;
    r.reason = "English for the log";
    r.problem = problem;
    r.subject = std::move(subject);
    r.tool = std::move(tool);
    r.copy = std::move(copy);
    return r;
  };
  using How = ToolFailure::How;
  const Case cases[] = {
      {make(WallpaperProblem::Other), ""},
      {make(WallpaperProblem::Tool, {}, {How::NotInstalled, {"swaymsg"}, 0, ""}),
       "swaymsg がインストールされていません"},
      {make(WallpaperProblem::Tool, {}, {How::NotInstalled, {"feh", "xwallpaper"}, 0, ""}),
       "feh、xwallpaper のどれもインストールされていません"},
      {make(WallpaperProblem::Tool, {}, {How::NotStarted, {"feh"}, 0, ""}),
       "feh を起動できませんでした"},
      {make(WallpaperProblem::Tool, {}, {How::TimedOut, {"pcmanfm"}, 0, ""}),
       "pcmanfm が時間内に終わらなかったため、止めました"},
      {make(WallpaperProblem::Tool, {}, {How::Crashed, {"xwallpaper"}, 0, "Segmentation fault"}),
       "xwallpaper が異常終了しました\r\n(xwallpaper の出力: Segmentation fault)"},
      {make(WallpaperProblem::PictureMissing, "/home/taro/morvi.bmp"),
       "壁紙にする画像ファイルがありません。\r\n/home/taro/morvi.bmp"},
      {make(WallpaperProblem::NoCopyFolder),
       "壁紙のコピーを置くフォルダーがありません (HOME が設定されていません)。"},
      {make(WallpaperProblem::CopyFailed, {}, {},
            {false, "cannot create", FileWriteError::Failed, {"/home/taro/.local/share", EROFS}}),
       "壁紙用のコピーを作成できませんでした。\r\n/home/taro/.local/share: "
       "読み取り専用のファイルシステムです"},
      {make(WallpaperProblem::NoDesktop),
       "デスクトップの種類がわかりません (XDG_CURRENT_DESKTOP などが設定されていません)。"},
      {make(WallpaperProblem::UnknownDesktop, "amiga"),
       "MORVI_DESKTOP=amiga に合う壁紙の設定方法がありません。"},
      {make(WallpaperProblem::TurnedOff), "MORVI_DESKTOP=none のため、壁紙は設定しません。"},
      {make(WallpaperProblem::NotKept, "org.gnome.desktop.background"),
       "デスクトップの設定 (org.gnome.desktop.background) に壁紙が保存されませんでした。"},
      {make(WallpaperProblem::SettingsFailed, "/home/taro/.config/pcmanfm-qt/lxqt/settings.conf",
            {}, {false, "", FileWriteError::NoSpace, {}}),
       "デスクトップの設定ファイルを保存できませんでした。\r\n"
       "/home/taro/.config/pcmanfm-qt/lxqt/settings.conf\r\n" +
           std::string(messages::kWriteNoSpace)},
      {make(WallpaperProblem::NoDesktopRunning, "pcmanfm"),
       "pcmanfm のデスクトップが動いていません。"},
      {make(WallpaperProblem::PathUnfit, "/home/taro/\"a\".bmp"),
       "デスクトップが扱えない文字が画像ファイルのパスにあります。\r\n/home/taro/\"a\".bmp"},
      {make(WallpaperProblem::FormatUnfit, ".bmp"), "xwallpaper は .bmp の画像を読めません。"},
      {make(WallpaperProblem::NoSessionBus),
       "セッションバスに接続できないため、デスクトップポータルに頼めません。"},
      {make(WallpaperProblem::NoPortal), "壁紙を設定できるデスクトップポータルがありません。"},
      {make(WallpaperProblem::PortalRefused), "デスクトップポータルが壁紙の設定を断りました。"},
      {make(WallpaperProblem::PortalNoAnswer),
       "デスクトップポータルから時間内に返事がありませんでした。"},
      {make(WallpaperProblem::PortalDeclined),
       "壁紙の設定は、デスクトップポータルの確認で取り消されました。"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WallpaperFailureText(c.result), c.text) << static_cast<int>(c.result.problem);
  WallpaperResult refused = make(WallpaperProblem::Other, "/home/\\x82\\xA0");
  refused.refusedName = true;
  EXPECT_EQ(WallpaperFailureText(refused),
            messages::kWallpaperNameNotUtf8 + std::string("\r\n/home/\\x82\\xA0"));
}

TEST_F(DropPipelineTest, WithoutAStyleFileTheBuiltInStyleIsDrawn) {
  Start();
  DropRequest request = Request({Picture("red.bmp")});
  request.styleFile.clear();
  request.widthText = "480";
  request.heightText = "600";
  const DropOutcome outcome = Run(request);
  EXPECT_EQ(outcome.status, DropStatus::Done);
  EXPECT_FALSE(outcome.overflow);
  // Three months against the bottom-right corner, panel tinted: not the plain picture there.
  EXPECT_NE(QColor(test::AsQImage(board.Image()).pixel(470, 590)), QColor(Qt::red));
  EXPECT_EQ(QColor(test::AsQImage(board.Image()).pixel(5, 5)), QColor(Qt::red));
}

TEST_F(DropPipelineTest, TheSelectedStyleFileIsReadAtEveryDrop) {
  Start();
  state.style.PanelPercent = 100;
  WriteStyle(app / "a.style", "A", "u", "i",
             kSmallLayout + "[Layout]\nStartLeft=0\nStartTop=0\nBackColor=65280\n");
  DropRequest request = Request({Picture("red.bmp")});
  request.keepRatio = false;
  Run(request);
  EXPECT_EQ(QColor(test::AsQImage(board.Image()).pixel(2, 2)), QColor(Qt::green));
  WriteStyle(app / "a.style", "A", "u", "i", kSmallLayout + "[Layout]\nBackColor=65280\n");
  Run(request);
  EXPECT_EQ(QColor(test::AsQImage(board.Image()).pixel(2, 2)), QColor(Qt::red));
}

TEST_F(DropPipelineTest, MorviCliRunsWriteNoSettingsAndUseTheirOwnOutputName) {
  Start();
  DropRequest request = Request({Picture("red.bmp")});
  CommandLinePolicy policy;
  policy.saveSettings = false;
  policy.recordLastPicture = false;
  policy.outputBase = (pictures / "out").string();
  request.styleFile = (app / "a.style").string();  // absolute
  const DropOutcome outcome = Run(request, policy);
  EXPECT_EQ(outcome.status, DropStatus::Done);
  EXPECT_EQ(outcome.fileName, (pictures / "out.bmp").string());
  EXPECT_FALSE(std::filesystem::exists(app / "Morvi.ini"));
  EXPECT_TRUE(FolderContents(docs.path()).empty());
}

// A system call that fails while the picture is written is told in Japanese, with the place:
// here a name longer than a folder entry may be.
TEST_F(DropPipelineTest, AFailedPictureWriteSaysWhyInJapanese) {
  Start();
  CommandLinePolicy policy;
  policy.saveSettings = false;
  policy.recordLastPicture = false;
  policy.outputBase = (pictures / std::string(253, 'x')).string();
  const std::string file = policy.outputBase->string() + ".bmp";
  const DropOutcome outcome = Run(Request({Picture("red.bmp")}), policy);
  EXPECT_EQ(outcome.status, DropStatus::Failed);
  ASSERT_EQ(reporter.messages.size(), 1u);
  EXPECT_EQ(reporter.messages[0].text, std::string(messages::kSaveFailed) + "\r\n" + file + "\r\n" +
                                           file + ": 名前が長すぎます");
}

}  // namespace
}  // namespace morvi::test

namespace morvi::test {
namespace {

// Whether `image` holds a pixel that is neither the photo's red nor black: the calendar.
bool HasCalendar(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y) & 0xFFFFFFu;
      if (p != 0xFF0000u && p != 0) return true;
    }
  return false;
}

// Where the calendar block lies: the bounding box of its pixels.
QRect CalendarBox(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y) & 0xFFFFFFu;
      if (p != 0xFF0000u && p != 0) box |= QRect(x, y, 1, 1);
    }
  return box;
}

// How many pixels of `image` are not the photo's red.
int NotRed(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFFu) != 0xFF0000u;
  return count;
}

class MonitorDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStyle(app / "a.style", "A", "作者A", "説明A", kSmallLayout);
    WritePicture(pictures / "red.bmp", 40, 30, Qt::red, "BMP");
    InitApplication(state, app.path().string(), kToday);
    state.style.PanelPercent = 60;
  }
  // The red photo in style "a.style", stretched over each monitor of `layout`: red wherever
  // no calendar is.
  static DropRequest RedPhoto(const TempDir& pictures, const std::string& layout) {
    DropRequest request;
    request.files = {(pictures / "red.bmp").string()};
    request.styleFile = "a.style";
    request.keepRatio = false;
    request.monitors = ParseMonitorList(layout).monitors;
    return request;
  }
  DropOutcome Run(const std::string& layout, bool wallpaper = true) {
    DropRequest request = RedPhoto(pictures, layout);
    request.wallpaper = wallpaper;
    return Run(request);
  }
  DropOutcome Run(const DropRequest& request) {
    DropContext context{state,  board,    [this] { return docs.path().string(); },
                        kToday, reporter, desktop};
    context.text = SystemTextRenderer();
    return RunDrop(request, context);
  }
  QImage Read(const std::string& name) const {
    return QImage(QString::fromStdString((docs / name).string()))
        .convertToFormat(QImage::Format_RGB32);
  }

  TempDir app, docs, pictures;
  AppState state;
  Board board;
  EventLog log;
  RecordingReporter reporter{log};
  RecordingDesktop desktop{log};
};

// Landscape 1920 x 1080 with a portrait 1080 x 1920 to its right, on a desktop that spans:
// one 3000 x 1920 picture, each monitor's area its own picture with its own calendar, black
// below the landscape monitor.
TEST_F(MonitorDropTest, ASpanningDesktopGetsTheWholeDesktopWithACalendarOnEachMonitor) {
  desktop.spans = true;
  const DropOutcome outcome = Run("1920x1080+0+0,1080x1920+1920+0");
  ASSERT_EQ(outcome.status, DropStatus::Done);
  const std::string primary = (docs / "morvi.bmp").string();
  const std::string second = (docs / "morvi-2.bmp").string();
  const std::string spanned = (docs / "morvi-desktop.bmp").string();
  EXPECT_EQ(outcome.fileName, primary);
  EXPECT_EQ(outcome.monitorFiles, (std::vector<std::filesystem::path>{primary, second}));
  EXPECT_EQ(outcome.spannedFile, spanned);
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove",
                                "spanned wallpaper " + spanned, "busy off"}));
  EXPECT_EQ(reporter.messages[0].text,
            primary + "\r\n" + second + "\r\n" + messages::kSavedUnderNameAbove);
  EXPECT_TRUE(outcome.wallpaperSet);

  const QImage landscape = Read("morvi.bmp"), portrait = Read("morvi-2.bmp");
  const QImage whole = Read("morvi-desktop.bmp");
  ASSERT_EQ(landscape.size(), QSize(1920, 1080));
  ASSERT_EQ(portrait.size(), QSize(1080, 1920));
  ASSERT_EQ(whole.size(), QSize(3000, 1920));
  EXPECT_EQ(whole.copy(0, 0, 1920, 1080), landscape);
  EXPECT_EQ(whole.copy(1920, 0, 1080, 1920), portrait);
  const QImage below = whole.copy(0, 1080, 1920, 840);
  QImage black(below.size(), QImage::Format_RGB32);
  black.fill(Qt::black);
  EXPECT_EQ(below, black);
  // Each has its calendar, laid out for its own board: against each one's bottom-right.
  ASSERT_TRUE(HasCalendar(landscape));
  ASSERT_TRUE(HasCalendar(portrait));
  const QRect a = CalendarBox(landscape), b = CalendarBox(portrait);
  EXPECT_GT(a.left(), 1920 / 2);
  EXPECT_GT(b.top(), 1920 / 2);
  EXPECT_EQ(a.size(), b.size());
  EXPECT_GT(b.bottom(), 1080);  // below where a squeezed landscape layout would end
  // The window's board is the primary's picture.
  EXPECT_EQ(board.Image(), landscape);

  const LastPictureLoad load = LoadLastPicture(app / "Morvi.ini");
  ASSERT_EQ(load.status, LastPictureStatus::Found) << load.badKey;
  EXPECT_EQ(load.record.Monitors, "1920x1080+0+0,1080x1920+1920+0");
  EXPECT_EQ(load.record.OutputFile, primary);
  EXPECT_EQ(load.record.BoardWidth, 1920);
}

// XFCE, KDE, sway, feh: one picture per monitor, each with its monitor; no spanned picture.
// Each monitor's calendar at its own scale: the 2x primary's twice the 1x one's, on a single
// board too; the record keeps the scales for refresh.
TEST_F(MonitorDropTest, EachMonitorsCalendarIsDrawnAtItsScale) {
  const DropOutcome outcome = Run("1920x1080+0+0@2,1920x1080+1920+0");
  ASSERT_EQ(outcome.status, DropStatus::Done);
  const QRect twice = CalendarBox(Read("morvi.bmp")), once = CalendarBox(Read("morvi-2.bmp"));
  ASSERT_FALSE(once.isEmpty());
  EXPECT_NEAR(twice.width(), 2 * once.width(), 4);
  EXPECT_NEAR(twice.height(), 2 * once.height(), 4);
  EXPECT_EQ(LoadLastPicture(app / "Morvi.ini").record.Monitors, "1920x1080+0+0@2,1920x1080+1920+0");

  DropRequest request = RedPhoto(pictures, "");
  request.widthText = "1920";
  request.heightText = "1080";
  request.scale = 1.5;
  ASSERT_EQ(Run(request).status, DropStatus::Done);
  const QRect half = CalendarBox(Read("morvi.bmp"));
  EXPECT_NEAR(half.width(), 1.5 * once.width(), 6);
  EXPECT_NEAR(half.height(), 1.5 * once.height(), 6);
}

TEST_F(MonitorDropTest, APerMonitorDesktopGetsEachMonitorsPicture) {
  const DropOutcome outcome = Run("1920x1080+0+0,1080x1920+1920+0,1280x1024-1280+0");
  ASSERT_EQ(outcome.status, DropStatus::Done);
  const std::string a = (docs / "morvi.bmp").string(), b = (docs / "morvi-2.bmp").string(),
                    c = (docs / "morvi-3.bmp").string();
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove",
                                "monitor wallpapers " + a + " " + b + " " + c, "busy off"}));
  ASSERT_EQ(desktop.monitorPictures.size(), 3u);
  EXPECT_EQ(desktop.monitorPictures[2].monitor, (Monitor{"", -1280, 0, 1280, 1024}));
  EXPECT_EQ(Read("morvi-3.bmp").size(), QSize(1280, 1024));
  EXPECT_FALSE(std::filesystem::exists(docs / "morvi-desktop.bmp"));
  EXPECT_EQ(outcome.spannedFile, "");
}

// Fewer monitors than at the last drop: the pictures of the monitors gone are removed, those
// of other formats and other names stay.
TEST_F(MonitorDropTest, PicturesOfMonitorsGoneAreRemoved) {
  for (int i = 2; i <= 16; ++i)
    WriteFile(docs / ("morvi-" + std::to_string(i) + ".bmp"), "an earlier drop's");
  WriteFile(docs / "morvi-9.jpg", "another format");
  WriteFile(docs / "morvi-17.bmp", "not a monitor's");
  std::string eight;
  for (int i = 0; i < 8; ++i)
    eight += (i ? "," : "") + std::string("64x48+") + std::to_string(i * 64) + "+0";
  ASSERT_EQ(Run(eight).status, DropStatus::Done);
  for (int i = 2; i <= 16; ++i)
    EXPECT_EQ(std::filesystem::exists(docs / ("morvi-" + std::to_string(i) + ".bmp")), i <= 8) << i;
  EXPECT_EQ(Read("morvi-8.bmp").size(), QSize(64, 48));
  // The saved message names the first and the rest from the second to the last.
  ASSERT_FALSE(reporter.messages.empty());
  EXPECT_EQ(reporter.messages.back().text, (docs / "morvi.bmp").string() + messages::kNewLine +
                                               (docs / "morvi-2.bmp").string() + " ～ morvi-8.bmp" +
                                               messages::kNewLine + messages::kSavedUnderNameAbove);
  EXPECT_TRUE(std::filesystem::exists(docs / "morvi-9.jpg"));
  EXPECT_TRUE(std::filesystem::exists(docs / "morvi-17.bmp"));
  // One board of the boxes' size: only its picture is left.
  DropRequest request;
  request.files = {(pictures / "red.bmp").string()};
  request.styleFile = "a.style";
  request.widthText = "64";
  request.heightText = "48";
  DropContext context{state,  board,    [this] { return docs.path().string(); },
                      kToday, reporter, desktop};
  context.text = SystemTextRenderer();
  ASSERT_EQ(RunDrop(request, context).status, DropStatus::Done);
  EXPECT_FALSE(std::filesystem::exists(docs / "morvi-2.bmp"));
  EXPECT_TRUE(std::filesystem::exists(docs / "morvi.bmp"));
}

// Without the wallpaper, the pictures are still made, and nothing is asked of the desktop.
TEST_F(MonitorDropTest, WithoutTheWallpaperOnlyTheFilesAreWritten) {
  desktop.spans = true;
  const DropOutcome outcome = Run("800x600+0+0,600x800+800+0", false);
  ASSERT_EQ(outcome.status, DropStatus::Done);
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove", "busy off"}));
  EXPECT_TRUE(std::filesystem::exists(docs / "morvi-2.bmp"));
  EXPECT_FALSE(std::filesystem::exists(docs / "morvi-desktop.bmp"));
}

// Monitors so far apart that the whole desktop would outgrow the largest board: each still
// gets its picture, and the spanning desktop is handed none of the whole (SetMonitorWallpapers
// then refuses, with its reason).
TEST_F(MonitorDropTest, ADesktopTooLargeToSpanIsTold) {
  desktop.spans = true;
  const DropOutcome outcome = Run("800x600+0+0,800x600+100000+100000");
  EXPECT_EQ(outcome.status, DropStatus::Done);
  EXPECT_TRUE(std::filesystem::exists(docs / "morvi-2.bmp"));
  EXPECT_FALSE(std::filesystem::exists(docs / "morvi-desktop.bmp"));
  EXPECT_EQ(log.events,
            (Events{"busy on", "message SavedUnderNameAbove", "spanned wallpaper ", "busy off"}));
}

// Each monitor's picture is the one a drop onto a single board of its size makes: every board
// of another size reads the file for itself (a JPEG decoded at the scale its own size allows,
// streamed where it can be), for every placement.
TEST_F(MonitorDropTest, EachMonitorsPictureIsThatOfASingleBoardOfItsSize) {
  QImage photo(1600, 1200, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x)
      photo.setPixel(x, y, qRgb((x * 7 + y) & 255, (x ^ y) & 255, (x * y / 64) & 255));
  const std::string file = (pictures / "pattern.jpg").string();
  ASSERT_TRUE(photo.save(QString::fromStdString(file), "JPG", 90));
  // Monitors of the primary's size take its placement, copied before its calendar is drawn.
  const std::string layout = "400x300+0+0,100x80+400+0,400x300+500+0,200x150+900+0,400x300+1100+0";
  std::vector<std::string> names = {"morvi.bmp"};
  for (int i = 2; i <= 5; ++i) names.push_back("morvi-" + std::to_string(i) + ".bmp");
  struct Placement {
    bool keepRatio, fill;
  };
  for (const Placement placement :
       {Placement{false, false}, Placement{true, false}, Placement{true, true}}) {
    SCOPED_TRACE(testing::Message()
                 << "keep ratio " << placement.keepRatio << ", fill " << placement.fill);
    DropRequest request;
    request.files = {file};
    request.styleFile = "a.style";
    request.keepRatio = placement.keepRatio;
    request.fill = placement.fill;
    request.drawPoint = 3;
    request.monitors = ParseMonitorList(layout).monitors;
    DropContext context{state,  board,    [this] { return docs.path().string(); },
                        kToday, reporter, desktop};
    context.text = SystemTextRenderer();
    ASSERT_EQ(RunDrop(request, context).status, DropStatus::Done);
    for (std::size_t i = 0; i < request.monitors.size(); ++i) {
      SCOPED_TRACE(names[i]);
      TempDir single;
      DropRequest alone = request;
      alone.monitors.clear();
      alone.widthText = std::to_string(request.monitors[i].width);
      alone.heightText = std::to_string(request.monitors[i].height);
      Board own;
      DropContext aloneContext{state,  own,      [&single] { return single.path().string(); },
                               kToday, reporter, desktop};
      aloneContext.text = SystemTextRenderer();
      ASSERT_EQ(RunDrop(alone, aloneContext).status, DropStatus::Done);
      const QImage expected = QImage(QString::fromStdString((single / "morvi.bmp").string()))
                                  .convertToFormat(QImage::Format_RGB32);
      ASSERT_FALSE(expected.isNull());
      EXPECT_EQ(Read(names[i]), expected);
    }
  }
}

// A portrait board, as a single board, a portrait primary or another monitor (of the
// primary's size: a copy of its placement): with the
// ratio kept, the 40 x 30 photo is 300 x 225 at the top (anchor 0) or the bottom (2), and
// the calendar lies centred in the 375 rows of black it leaves, off the photo. Stretched,
// the calendar goes where the style says, against the bottom-right corner.
TEST_F(MonitorDropTest, APortraitBoardsCalendarGoesIntoTheBandThePictureLeaves) {
  struct Case {
    std::string layout;    // empty: a single 300 x 600 board
    const char* portrait;  // the portrait board's picture
  };
  for (const Case& c : {Case{"", "morvi.bmp"}, Case{"300x600+0+0,400x300+300+0", "morvi.bmp"},
                        Case{"400x300+0+0,300x600+400+0", "morvi-2.bmp"},
                        Case{"300x600+0+0,300x600+300+0", "morvi-2.bmp"}})
    for (const std::int16_t anchor : {std::int16_t{0}, std::int16_t{2}})
      for (const bool keepRatio : {true, false}) {
        SCOPED_TRACE(testing::Message() << "monitors " << c.layout << ", anchor " << anchor
                                        << ", keep ratio " << keepRatio);
        DropRequest request = RedPhoto(pictures, c.layout);
        request.keepRatio = keepRatio;
        request.drawPoint = anchor;
        request.widthText = "300";
        request.heightText = "600";
        ASSERT_EQ(Run(request).status, DropStatus::Done);
        const QImage image = Read(c.portrait);
        ASSERT_EQ(image.size(), QSize(300, 600));
        const QRect box = CalendarBox(image);
        ASSERT_FALSE(box.isEmpty());
        if (!keepRatio) {
          EXPECT_EQ(box.right(), 298);  // a pixel clear of the edge, and the shadow's
          continue;
        }
        // The block of April 2027 (5 rows) is 139 x 157: (300 - 139) / 2 = 80 across,
        // (375 - 157) / 2 = 109 down the band.
        const QRect photo(0, anchor == 0 ? 0 : 375, 300, 225);
        const QRect block(80, (anchor == 0 ? 225 : 0) + 109, 139, 157);
        EXPECT_TRUE(block.contains(box))
            << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        EXPECT_EQ(NotRed(image.copy(photo)), 0);
      }
}

TEST(MonitorPictureNames, BesideThePrimarysPicture) {
  EXPECT_EQ(MonitorPictureName("/d/morvi.bmp", 0), "/d/morvi.bmp");
  EXPECT_EQ(MonitorPictureName("/d/morvi.bmp", 1), "/d/morvi-2.bmp");
  EXPECT_EQ(MonitorPictureName("/d/out", 2), "/d/out-3");
  EXPECT_EQ(SpannedPictureName("/d/x.y/morvi.jpg"), "/d/x.y/morvi-desktop.jpg");
}

}  // namespace
}  // namespace morvi::test

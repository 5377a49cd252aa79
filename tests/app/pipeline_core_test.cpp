// The drop pipeline in a program that links no Qt (tests/support/no_qt_in_binary.sh checks
// it), on Linux and under Wine: a picture made here under a Japanese name, the run with a
// desktop that records its calls and no text renderer, the written picture read back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/drop_pipeline.h"
#include "app/messages.h"
#include "app/startup.h"
#include "files/path_text.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::chrono::year_month_day kToday{2027y / std::chrono::January / 4d};

class ListReporter : public DropReporter {
 public:
  void ShowMessage(const DropMessage& message) override { messages.push_back(message); }
  void SetBusy(bool busy) override { busyDepth += busy ? 1 : -1; }
  std::vector<DropMessageId> Ids() const {
    std::vector<DropMessageId> ids;
    for (const DropMessage& m : messages) ids.push_back(m.id);
    return ids;
  }
  std::vector<DropMessage> messages;
  int busyDepth = 0;
};

class ListDesktop : public DesktopService {
 public:
  WallpaperResult SetWallpaper(const fs::path& file) override {
    wallpapers.push_back(file);
    return {true, false, "list", "", ""};
  }
  bool OpenPreview(const fs::path& file) override {
    previews.push_back(file);
    return true;
  }
  std::vector<fs::path> wallpapers;
  std::vector<fs::path> previews;
};

// The program's folder and the Documents folder, both named in Japanese.
struct CoreDrop {
  test::TempDir dir;
  fs::path program = dir.path() / fs::path(u8"プログラム");
  fs::path documents = dir.path() / fs::path(u8"書類 フォルダ");
  AppState state;
  Board board;
  ListReporter reporter;
  ListDesktop desktop;

  CoreDrop() {
    fs::create_directories(program);
    fs::create_directories(documents);
    InitApplication(state, program, kToday);  // no data files: the built-in style
  }
  // A one-colour picture of 40 x 30 px under `name` in the program's folder.
  fs::path Picture(const char8_t* name, std::uint32_t rgb) const {
    const fs::path file = program / fs::path(name);
    test::WriteFile(file, test::OneColourBmp(40, 30, rgb));
    return file;
  }
  DropOutcome Run(const fs::path& picture, bool wallpaper) {
    DropRequest request;
    request.widthText = "80";
    request.heightText = "60";
    request.files = {picture};
    request.wallpaper = wallpaper;
    request.preview = true;
    DropContext context{state, board, [this] { return documents; }, kToday, reporter, desktop};
    return RunDrop(request, context);
  }
};

TEST(PipelineWithoutQt, APictureNamedInJapaneseBecomesTheWallpaper) {
  CoreDrop drop;
  const fs::path picture = drop.Picture(u8"冬の写真.bmp", 0x2080F0);
  const DropOutcome outcome = drop.Run(picture, true);
  ASSERT_EQ(outcome.status, DropStatus::Done);
  const fs::path written = drop.documents / "morvi.bmp";
  EXPECT_EQ(outcome.fileName, written);
  const std::string bmp = test::ReadFile(written);
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(test::SizeOfBmp(bmp).width, 80);
  EXPECT_EQ(test::SizeOfBmp(bmp).height, 60);
  EXPECT_EQ(test::BmpPixel(bmp, 0, 0), 0x2080F0u);  // the calendar's corner is the other one
  // Without a text renderer the calendar has no text, and says it fell off the picture.
  EXPECT_EQ(drop.reporter.Ids(), (std::vector<DropMessageId>{DropMessageId::CalendarOverflows,
                                                             DropMessageId::SavedUnderNameAbove}));
  EXPECT_EQ(drop.reporter.messages.back().text,
            PathText(written) + messages::kNewLine + messages::kSavedUnderNameAbove);
  EXPECT_EQ(drop.desktop.wallpapers, (std::vector<fs::path>{written}));
  EXPECT_EQ(drop.desktop.previews, (std::vector<fs::path>{written}));
  EXPECT_EQ(drop.reporter.busyDepth, 0);
  // The switches are kept beside the program.
  EXPECT_TRUE(fs::is_regular_file(drop.program / "Morvi.ini"));
}

TEST(PipelineWithoutQt, OnlyABmpBecomesTheWallpaper) {
  CoreDrop drop;
  drop.state.settings.PictureType = 1;
  const DropOutcome outcome = drop.Run(drop.Picture(u8"写真.BMP", 0xFF0000), true);
  ASSERT_EQ(outcome.status, DropStatus::Done);
  EXPECT_EQ(outcome.fileName, drop.documents / "morvi.jpg");
  EXPECT_EQ(test::ReadFile(outcome.fileName).substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(drop.reporter.Ids().back(), DropMessageId::WallpaperNeedsBmp);
  EXPECT_TRUE(drop.desktop.wallpapers.empty());
}

TEST(PipelineWithoutQt, NoDocumentsFolderWritesNothing) {
  CoreDrop drop;
  const fs::path picture = drop.Picture(u8"写真.bmp", 0xFF0000);
  drop.documents.clear();
  const DropOutcome outcome = drop.Run(picture, true);
  EXPECT_EQ(outcome.status, DropStatus::Failed);
  EXPECT_EQ(drop.reporter.Ids().back(), DropMessageId::NoDocumentsFolder);
  EXPECT_TRUE(drop.desktop.wallpapers.empty());
  EXPECT_TRUE(drop.desktop.previews.empty());
}

}  // namespace
}  // namespace morvi

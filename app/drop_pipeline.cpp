#include "app/drop_pipeline.h"

#include <filesystem>
#include <utility>

#include "app/app_paths.h"
#include "compose/calendar.h"
#include "compose/picture.h"
#include "compose/placement.h"
#include "output/image_output.h"
#include "profiles/settings.h"
#include "text/ascii_case.h"

namespace morvi {
namespace {

// The hourglass from the moment the picture is loaded until the run ends, on every path.
class BusyPointer {
 public:
  explicit BusyPointer(DropReporter& reporter) : reporter_(reporter) { reporter_.SetBusy(true); }
  ~BusyPointer() { reporter_.SetBusy(false); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;

 private:
  DropReporter& reporter_;
};

std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (!text.empty()) text += messages::kNewLine;
    text += line;
  }
  return text;
}

const char* PictureErrorText(PictureError error) {
  switch (error) {
    case PictureError::NotFound:
      return messages::kPictureNotFound;
    case PictureError::Unreadable:
      return messages::kPictureUnreadable;
    case PictureError::Empty:
      return messages::kPictureEmpty;
    case PictureError::NotAPicture:
      return messages::kPictureNotAPicture;
    case PictureError::Corrupt:
      return messages::kPictureCorrupt;
    case PictureError::TooLarge:
      return messages::kPictureTooLarge;
    case PictureError::OutOfMemory:
      return messages::kPictureOutOfMemory;
    case PictureError::None:
      break;
  }
  return messages::kPictureUnreadable;
}

}  // namespace

std::filesystem::path StylePath(const AppState& state, const std::string& styleFile) {
  if (styleFile.empty()) return {};  // no such file: LoadStyle gives the built-in style
  if (std::filesystem::path(styleFile).is_absolute()) return styleFile;
  AppLayout layout = state.layout;
  layout.dataFolder = state.AppFolder;
  return FindStyleFile(layout, styleFile);
}

LastPicture MakeLastPicture(const DropRequest& request, const AppState& state, const Board& board,
                            std::chrono::year_month_day today, const std::string& writtenFile) {
  std::error_code ec;
  auto full = [&ec](const std::filesystem::path& file) {
    if (file.empty()) return std::string();
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return (ec ? file : absolute).lexically_normal().string();
  };
  LastPicture record;
  record.Picture = request.files.empty() ? std::string() : full(request.files.front());
  record.BoardWidth = board.Width();
  record.BoardHeight = board.Height();
  record.RateHold = request.keepRatio;
  record.DrawPoint = request.drawPoint;
  record.StyleFile = full(StylePath(state, request.styleFile));
  record.PanelPercent = state.style.PanelPercent;
  record.PictureType = state.settings.PictureType;
  record.Quality = state.settings.Quality;
  record.SetWallPaper = request.wallpaper;
  record.Month = today.year() / today.month();
  record.OutputFile = full(writtenFile);
  return record;
}

SystemDesktop::SystemDesktop() : env_(DesktopEnvironment::FromProcess()) {}

WallpaperResult SystemDesktop::SetWallpaper(const std::string& fileName) {
  return morvi::SetWallpaper(fileName, env_);
}

bool SystemDesktop::OpenPreview(const std::string& fileName) {
  return morvi::OpenPreview(fileName);
}

DropOutcome RunDrop(const DropRequest& request, DropContext& context) {
  DropOutcome outcome;
  AppState& state = context.state;
  auto show = [&](DropMessageId id, MessageIcon icon, std::string text) {
    context.reporter.ShowMessage(DropMessage{id, icon, std::move(text)});
  };

  // The board takes the size boxes' values; a refused size keeps its old size.
  const BoardSide width = ParseBoardSide(request.widthText);
  const BoardSide height = ParseBoardSide(request.heightText);
  if (width.error != BoardSizeError::None || height.error != BoardSizeError::None) {
    show(DropMessageId::BadBoardSize, MessageIcon::Information,
         Lines({messages::kBadBoardSize, request.widthText + " × " + request.heightText}));
    return outcome;
  }
  if (!context.board.Resize(width.value, height.value)) {
    show(DropMessageId::BoardOutOfMemory, MessageIcon::Error, messages::kBoardOutOfMemory);
    return outcome;
  }

  // The first file name, judged by the text after its last "." (any letter case).
  if (request.files.empty()) {
    show(DropMessageId::NoFileDropped, MessageIcon::Information, messages::kNoFileDropped);
    return outcome;
  }
  const std::string& file = request.files.front();
  const std::string lower = LowerAscii(file);
  const std::size_t dot = lower.rfind('.');
  if (dot == std::string::npos) {
    show(DropMessageId::NoFileExtension, MessageIcon::Information, messages::kNoFileExtension);
    return outcome;
  }
  const std::string extension = lower.substr(dot + 1);
  if (extension != "bmp" && extension != "jpg" && extension != "jpeg") {
    show(DropMessageId::NotBmpOrJpeg, MessageIcon::Information, messages::kNotBmpOrJpeg);
    return outcome;
  }

  // The hourglass from here on.
  BusyPointer busy(context.reporter);
  outcome.status = DropStatus::Failed;

  // The name as dropped, not the lower-case copy. Knowing the placement lets a large JPEG
  // be decoded no larger than the rectangle it will fill.
  PictureLoadResult loaded =
      LoadPicture(file, context.board.Width(), context.board.Height(), request.keepRatio);
  if (loaded.error != PictureError::None) {
    show(DropMessageId::PictureFailed, MessageIcon::Error,
         Lines({PictureErrorText(loaded.error), file,
                loaded.detail.empty() ? std::string() : "(" + loaded.detail + ")"}));
    return outcome;
  }

  // Placement, and the board's size for the style's arithmetic.
  PlacePicture(context.board, loaded.picture, request.keepRatio, request.drawPoint);
  loaded = {};  // the decoded picture is not needed past the placement
  state.style.BoardHeight = context.board.Height();
  state.style.BoardWidth = context.board.Width();

  // The calendar.
  if (!DrawCalendar(context.board, StylePath(state, request.styleFile), state.style, state.holidays,
                    context.today)) {
    outcome.overflow = true;
    show(DropMessageId::CalendarOverflows, MessageIcon::Information, messages::kCalendarOverflows);
  }

  // The two switches are saved before the picture is written, whether or not the calendar fitted. A
  // failed write is reported and the run goes on: the picture is still worth having.
  state.settings.RateHold = request.keepRatio ? 1 : 0;
  state.settings.SetWallPaper = request.wallpaper ? 1 : 0;
  if (request.saveSettings) {
    ProfileWriteResult saved{false, PrepareSettingsFolder(state.SettingsPath)};
    if (saved.reason.empty()) saved = SaveSettings(state.SettingsPath, state.settings);
    outcome.settingsSaved = saved.ok;
    if (!saved.ok)
      show(DropMessageId::SettingsNotSaved, MessageIcon::Warning,
           Lines({messages::kSettingsNotSaved, state.SettingsPath, saved.reason}));
  }

  // Only a picture that was written whole is announced.
  std::string base;
  if (request.outputBase) {
    base = *request.outputBase;
  } else {
    const std::string documents = context.documentsFolder ? context.documentsFolder() : "";
    if (documents.empty()) {
      show(DropMessageId::NoDocumentsFolder, MessageIcon::Error, messages::kNoDocumentsFolder);
      return outcome;
    }
    base = AddBackslash(documents) + "morvi";
  }
  const SaveResult written =
      SaveBoardImage(context.board, context.board.Width(), context.board.Height(),
                     state.settings.PictureType, base, state.settings.Quality, 0);
  outcome.fileName = written.fileName;
  if (!written.ok()) {
    show(DropMessageId::SaveFailed, MessageIcon::Error,
         Lines({messages::kSaveFailed, written.fileName, written.reason}));
    return outcome;
  }
  outcome.status = DropStatus::Done;
  // What the picture was made from, for "morvi-cli refresh" next month. Its failure is told
  // after the saved message: the picture itself is there.
  ProfileWriteResult recorded;
  if (request.recordLastPicture) {
    recorded = {false, PrepareSettingsFolder(state.SettingsPath)};
    if (recorded.reason.empty())
      recorded = SaveLastPicture(
          state.SettingsPath,
          MakeLastPicture(request, state, context.board, context.today, written.fileName));
    outcome.lastPictureSaved = recorded.ok;
  }
  show(DropMessageId::SavedUnderNameAbove, MessageIcon::Information,
       written.fileName + messages::kNewLine + messages::kSavedUnderNameAbove);
  if (!recorded.ok)
    show(DropMessageId::LastPictureNotSaved, MessageIcon::Warning,
         Lines({messages::kLastPictureNotSaved, state.SettingsPath, recorded.reason}));

  // Wallpaper and preview.
  if (state.settings.SetWallPaper == 1) {
    outcome.wallpaperAsked = true;
    if (WritesBmp(state.settings.PictureType)) {
      const WallpaperResult wallpaper = context.desktop.SetWallpaper(written.fileName);
      outcome.wallpaperSet = wallpaper.ok;
      if (!wallpaper.ok)
        show(DropMessageId::WallpaperFailed, MessageIcon::Error,
             Lines({messages::kWallpaperFailed, wallpaper.reason}));
    } else {
      show(DropMessageId::WallpaperNeedsBmp, MessageIcon::Information,
           messages::kWallpaperNeedsBmp);
    }
  }
  if (request.preview && !context.desktop.OpenPreview(written.fileName)) {
    outcome.previewFailed = true;
    show(DropMessageId::PreviewFailed, MessageIcon::Error,
         Lines({messages::kPreviewFailed, written.fileName}));
  }
  return outcome;  // the pointer returns with `busy`
}

}  // namespace morvi

#include "app/drop_pipeline.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "app/app_paths.h"
#include "app/failure_text.h"
#include "compose/calendar.h"
#include "compose/placement.h"
#include "compose/streamed_placement.h"
#include "files/path_text.h"
#include "output/image_output.h"
#include "pictures/picture.h"
#include "profiles/settings.h"
#include "profiles/state_lock.h"
#include "profiles/wallpaper_record.h"
#include "text/ascii_case.h"
#include "text/text_encoding.h"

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
    case PictureError::TooComplex:
      return messages::kPictureTooComplex;
    case PictureError::OutOfMemory:
      return messages::kPictureOutOfMemory;
    case PictureError::None:
      break;
  }
  return messages::kPictureUnreadable;
}

// A file's name as a message shows it.
std::string Shown(const std::filesystem::path& file) { return ReadableFileName(PathText(file)); }

// Why the picture was not written, in the user's words; empty when nothing more is known.
std::string SaveFailureText(const SaveResult& written) {
  if (written.error == SaveError::EncodeFailed) return messages::kEncodeFailed;
  return messages::WriteFailureText(written.fileError, written.system);
}

// The detail of a picture that cannot be read: the system's reason, when there is one.
std::string PictureDetail(const PictureLoadResult& loaded) {
  if (loaded.systemError == 0) return {};
  return "(" + messages::SystemErrorText(loaded.systemError) + ")";
}

}  // namespace

std::filesystem::path StylePath(const AppState& state, const std::filesystem::path& styleFile) {
  if (styleFile.empty()) return {};  // no such file: LoadStyle gives the built-in style
  if (styleFile.is_absolute()) return styleFile;
  AppLayout layout = state.layout;
  layout.dataFolder = state.AppFolder;
  return FindStyleFile(layout, styleFile);
}

LastPicture MakeLastPicture(const DropRequest& request, const AppState& state, const Board& board,
                            std::chrono::year_month_day today,
                            const std::filesystem::path& writtenFile) {
  std::error_code ec;
  auto full = [&ec](const std::filesystem::path& file) {
    if (file.empty()) return std::string();
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return PathText((ec ? file : absolute).lexically_normal());
  };
  LastPicture record;
  record.Picture = request.files.empty() ? std::string() : full(request.files.front());
  record.BoardWidth = board.Width();
  record.BoardHeight = board.Height();
  record.RateHold = request.keepRatio;
  record.Fill = request.fill;
  record.DrawPoint = request.drawPoint;
  record.StyleFile = full(StylePath(state, request.styleFile));
  record.PanelPercent = state.style.PanelPercent;
  record.PanelAuto = state.style.panelAuto;
  record.PictureType = state.settings.PictureType;
  record.Quality = state.settings.Quality;
  record.SetWallPaper = request.wallpaper;
  record.Month = today.year() / today.month();
  if (MarksToday(state.style))
    record.Day = static_cast<std::int16_t>(static_cast<unsigned>(today.day()));
  record.OutputFile = full(writtenFile);
  if (request.monitors.size() > 1) record.Monitors = MonitorListText(request.monitors);
  return record;
}

namespace {

std::filesystem::path WithSuffix(const std::filesystem::path& file, const std::string& suffix) {
  std::filesystem::path named = file.parent_path() / file.stem();
  named += suffix;
  named += file.extension();
  return named;
}

}  // namespace

std::filesystem::path MonitorPictureName(const std::filesystem::path& primaryFile,
                                         std::size_t index) {
  if (index == 0) return primaryFile;
  // Appended, not "-" + ...: GCC 12 warns falsely of overlapping copies in that form.
  std::string suffix = "-";
  suffix += std::to_string(index + 1);
  return WithSuffix(primaryFile, suffix);
}

std::filesystem::path SpannedPictureName(const std::filesystem::path& primaryFile) {
  return WithSuffix(primaryFile, "-desktop");
}

namespace {

// Blocks of 4 MiB and more (boards, rows in flight, a JPEG file's bytes) are mapped on their
// own and go back to the system when freed. glibc would otherwise raise that threshold to
// the largest block freed so far, and the next monitor's decode, on other threads, takes
// its blocks from malloc arenas that keep what the last one freed: two 4K monitors then
// peaked at 137 MiB instead of 117.
void KeepLargeBlocksMapped() {
#ifdef __GLIBC__
  static std::once_flag once;
  std::call_once(once, [] { ::mallopt(M_MMAP_THRESHOLD, 4 << 20); });
#endif
}

// One run: the request, where it runs, and what it has found so far. Each step reports its
// own failure and says whether the run goes on.
class DropRun {
 public:
  DropRun(const DropRequest& request, DropContext& context, const CommandLinePolicy& policy)
      : request_(request), context_(context), policy_(policy), state_(context.state) {}

  DropOutcome Run() {
    if (!CheckBoardSize() || !CheckFileName()) return outcome_;
    BusyPointer busy(context_.reporter);
    outcome_.status = DropStatus::Failed;
    if (!LoadAndPlacePicture()) return outcome_;
    DrawCalendarOnBoard();
    // The settings, the picture and its record are written under the state lock, so that a
    // refresh running at the same time can neither revert them nor be reverted halfway. Held
    // by another run for longer than this process waits (the window waits briefly), nothing
    // is written and the user is told at once.
    const bool keepsState = policy_.saveSettings || policy_.recordLastPicture;
    StateLock writing = StateLock::Acquire(state_.SettingsPath, std::nullopt, keepsState);
    if (writing.timedOut()) {
      Show(DropMessageId::SaveFailed, MessageIcon::Error,
           Lines({messages::kSaveFailed, messages::kWriteBusy}));
      return outcome_;
    }
    SaveSwitches();
    if (policy_.beforeWrite && !policy_.beforeWrite()) {
      outcome_.status = DropStatus::Superseded;
      return outcome_;
    }
    if (!WritePicture()) return outcome_;
    if (PerMonitor() && !WriteOtherMonitors()) return outcome_;
    RemoveStaleMonitorPictures();
    outcome_.status = DropStatus::Done;
    const WriteResult recorded = RecordLastPicture();
    writing.Release();  // the saved message waits for the user
    AnnounceSaved();
    // The record lives in the settings file: its failure was told with the settings'.
    if (!recorded.ok && !(policy_.saveSettings && !outcome_.settingsSaved))
      Show(DropMessageId::LastPictureNotSaved, MessageIcon::Warning,
           Lines({messages::kLastPictureNotSaved, PathText(state_.SettingsPath),
                  messages::WriteFailureText(recorded)}));
    SetWallpaperIfAsked();
    OpenPreviewIfAsked();
    return outcome_;  // the pointer returns with `busy`
  }

 private:
  void Show(DropMessageId id, MessageIcon icon, std::string text) {
    context_.reporter.ShowMessage(DropMessage{id, icon, std::move(text)});
  }

  // The size boxes' values. The board itself is sized once the picture is loaded, so that a
  // refused drop costs nothing even for a 16384 x 16384 board and leaves the board as it was.
  bool CheckBoardSize() {
    if (PerMonitor()) {
      width_ = request_.monitors.front().width;
      height_ = request_.monitors.front().height;
      return true;
    }
    const BoardSide width = ParseBoardSide(request_.widthText);
    const BoardSide height = ParseBoardSide(request_.heightText);
    if (width.error != BoardSizeError::None || height.error != BoardSizeError::None) {
      Show(DropMessageId::BadBoardSize, MessageIcon::Information,
           Lines({messages::kBadBoardSize, request_.widthText + " × " + request_.heightText}));
      return false;
    }
    width_ = width.value;
    height_ = height.value;
    return true;
  }

  // The first file name, judged by the text after its last "." (any letter case).
  bool CheckFileName() {
    if (request_.files.empty()) {
      Show(DropMessageId::NoFileDropped, MessageIcon::Information, messages::kNoFileDropped);
      return false;
    }
    const std::string lower = LowerAscii(PathText(request_.files.front()));
    const std::size_t dot = lower.rfind('.');
    if (dot == std::string::npos) {
      Show(DropMessageId::NoFileExtension, MessageIcon::Information, messages::kNoFileExtension);
      return false;
    }
    const std::string extension = lower.substr(dot + 1);
    if (extension != "bmp" && extension != "jpg" && extension != "jpeg") {
      Show(DropMessageId::NotBmpOrJpeg, MessageIcon::Information, messages::kNotBmpOrJpeg);
      return false;
    }
    return true;
  }

  // The name as dropped, not the lower-case copy. Knowing the placement lets a large JPEG be
  // decoded no larger than the rectangle it will fill; the decoded picture is let go once
  // placed. The style's arithmetic then takes the board's size.
  bool LoadAndPlacePicture() {
    // The calendar's fonts are looked up while the picture decodes. Its style is a copy, taken
    // into the state only once the picture is placed, as before.
    Style style = state_.style;
    style.BoardWidth = width_;
    style.BoardHeight = height_;
    style.picture = {};  // known once the picture is read
    auto prepare = [this, &style] {
      return PreparedCalendar(context_.text, StylePath(state_, request_.styleFile), style,
                              state_.holidays, context_.today,
                              PerMonitor() ? request_.monitors.front().scale : request_.scale);
    };
    std::future<PreparedCalendar> preparing;
    try {
      preparing = std::async(std::launch::async, prepare);
    } catch (const std::system_error&) {
      preparing = std::async(std::launch::deferred, prepare);  // no thread to spare
    }
    bool boardShort = false;
    const PictureLoadResult loaded = PlaceOnto(context_.board, width_, height_, boardShort);
    // Fonts and message boxes are not looked up at the same time.
    if (preparing.wait_for(std::chrono::seconds(0)) != std::future_status::deferred)
      preparing.wait();
    if (!Placed(loaded, boardShort)) return false;
    // Another monitor of the primary's size gets the very same placement: kept before the
    // calendar is drawn, it spares that monitor a second decode.
    if (PerMonitor() && LastOfPrimarySize() > 0) placed_ = context_.board.Image().Copy();
    // A portrait board's calendar goes into the band the picture leaves, which only the
    // picture's size tells: made again, in 0.4 ms now that the fonts are known.
    pictureWidth_ = loaded.picture.Width;
    pictureHeight_ = loaded.picture.Height;
    style.picture = PictureRect(width_, height_);
    calendar_.emplace(PictureBand(style) ? prepare() : preparing.get());
    state_.style = style;
    return true;
  }

  // Where the picture lies on a board of that size.
  PixelRect PictureRect(std::int32_t width, std::int32_t height) const {
    return PlacementRect(width, height, pictureWidth_, pictureHeight_, Fit(), request_.drawPoint);
  }

  // The picture read and placed on `board`, made `width` x `height`, as a single board of that
  // size: the window's board for the primary monitor (reused where its size is the same), a
  // board of their own for the others, each reading the file again. So a JPEG is mostly
  // streamed into each board and never held whole, whatever the number of monitors.
  PictureLoadResult PlaceOnto(Board& board, std::int32_t width, std::int32_t height,
                              bool& boardShort) {
    const std::filesystem::path& file = request_.files.front();
    if (!request_.fill)
      return LoadPictureOnto(file, width, height, request_.keepRatio, request_.drawPoint, board,
                             width, height, boardShort);
    // A filled board is resampled from part of the picture, which the decoder cannot stream.
    // A cover needs the scale a stretch needs along its tighter side: the same reduced decode.
    boardShort = false;
    PictureLoadResult loaded = LoadPicture(file, width, height, false);
    if (loaded.error != PictureError::None) return loaded;
    // The placement paints every pixel: the board need not be cleared first.
    if (!board.ResizeUnfilled(width, height)) {
      boardShort = true;
      return loaded;
    }
    PlacePicture(board, loaded.picture, Fit(), request_.drawPoint);
    loaded.picture.image = Rgb32Image();
    return loaded;
  }

  // The last monitor of the primary's size after the primary; 0 when there is none.
  std::size_t LastOfPrimarySize() const {
    std::size_t last = 0;
    for (std::size_t i = 1; i < request_.monitors.size(); ++i)
      if (request_.monitors[i].width == width_ && request_.monitors[i].height == height_) last = i;
    return last;
  }

  // Whether the picture is on the board; otherwise says why not.
  bool Placed(const PictureLoadResult& loaded, bool boardShort) {
    if (boardShort) {
      Show(DropMessageId::BoardOutOfMemory, MessageIcon::Error, messages::kBoardOutOfMemory);
      return false;
    }
    if (loaded.error == PictureError::None) return true;
    Show(DropMessageId::PictureFailed, MessageIcon::Error,
         Lines({PictureErrorText(loaded.error), Shown(request_.files.front()),
                PictureDetail(loaded)}));
    return false;
  }

  void DrawCalendarOnBoard() {
    if (!calendar_->DrawOn(context_.board, 0,
                           request_.measureContrast ? &outcome_.contrast : nullptr)) {
      outcome_.overflow = true;
      Show(DropMessageId::CalendarOverflows, MessageIcon::Information,
           messages::kCalendarOverflows);
    }
  }

  // Before the picture is written, whether or not the calendar fitted. A failed write is
  // reported and the run goes on: the picture is still worth having.
  void SaveSwitches() {
    state_.settings.RateHold = request_.keepRatio ? 1 : 0;
    state_.settings.Fill = request_.fill ? 1 : 0;
    state_.settings.PanelAuto = state_.style.panelAuto ? 1 : 0;
    state_.settings.SetWallPaper = request_.wallpaper ? 1 : 0;
    if (!policy_.saveSettings) return;
    WriteResult saved = PrepareSettingsFolder(state_.SettingsPath);
    if (saved.ok) saved = SaveSettings(state_.SettingsPath, state_.settings);
    outcome_.settingsSaved = saved.ok;
    // Once a session: a read-only program folder stays read-only drop after drop.
    if (saved.ok || (context_.settingsWarned && *context_.settingsWarned)) return;
    Show(DropMessageId::SettingsNotSaved, MessageIcon::Warning,
         Lines({messages::kSettingsNotSaved, PathText(state_.SettingsPath),
                messages::WriteFailureText(saved),
                state_.layout.installed ? std::string() : messages::kSettingsElsewhere}));
    if (context_.settingsWarned) *context_.settingsWarned = true;
  }

  // Only a picture that was written whole is announced.
  bool WritePicture() {
    std::filesystem::path base;
    if (policy_.outputBase) {
      base = *policy_.outputBase;
    } else {
      const std::filesystem::path documents =
          context_.documentsFolder ? context_.documentsFolder() : std::filesystem::path();
      if (documents.empty()) {
        Show(DropMessageId::NoDocumentsFolder, MessageIcon::Error, messages::kNoDocumentsFolder);
        return false;
      }
      base = documents / "morvi";
    }
    const SaveResult written =
        SaveBoardImage(context_.board, context_.board.Width(), context_.board.Height(),
                       state_.settings.PictureType, base, state_.settings.Quality, 0);
    outcome_.fileName = written.fileName;
    if (!written.ok) {
      Show(DropMessageId::SaveFailed, MessageIcon::Error,
           Lines({messages::kSaveFailed, PathText(written.fileName), SaveFailureText(written)}));
      return false;
    }
    return true;
  }

  // What the picture was made from, for "morvi-cli refresh" next month. Its failure is told
  // after the saved message: the picture itself is there.
  WriteResult RecordLastPicture() {
    WriteResult recorded;
    if (!policy_.recordLastPicture) return recorded;
    recorded = PrepareSettingsFolder(state_.SettingsPath);
    if (recorded.ok)
      recorded = SaveLastPicture(
          state_.SettingsPath,
          MakeLastPicture(request_, state_, context_.board, context_.today, outcome_.fileName));
    outcome_.lastPictureSaved = recorded.ok;
    return recorded;
  }

  // The other monitors' pictures beside the primary's, each a board of its monitor's size
  // with the same picture, anchor and style; the spanned picture too when the wallpaper is
  // asked of a desktop that spans. The primary's board stays the window's.
  bool WriteOtherMonitors() {
    outcome_.monitorFiles = {outcome_.fileName};
    const MonitorLayout& monitors = request_.monitors;
    // The whole desktop is held to the largest board's pixel count; beyond it (monitors far
    // apart) the desktop gets no spanned picture and the wallpaper step says so.
    const PixelRect box = BoundingBox(monitors);
    const bool fits = std::int64_t{box.right - box.left} * (box.bottom - box.top) <=
                      std::int64_t{kMaxBoardSide} * kMaxBoardSide;
    const bool spanned = request_.wallpaper && WritesBmp(state_.settings.PictureType) && fits &&
                         context_.desktop.SpansMonitors();
    Board desktop;
    const std::vector<PixelRect> areas = SpannedAreas(monitors);
    if (spanned) {
      desktop.Image() = Rgb32Image::New(box.right - box.left, box.bottom - box.top);
      if (desktop.Image().IsNull()) {
        Show(DropMessageId::BoardOutOfMemory, MessageIcon::Error, messages::kBoardOutOfMemory);
        return false;
      }
      desktop.Image().Fill(0xFF000000u);  // black outside the monitors
      CopyInto(desktop, context_.board, areas.front());
    }
    bool overflow = false;
    for (std::size_t i = 1; i < monitors.size(); ++i) {
      Board board;
      if (!placed_.IsNull() && placed_.Width() == monitors[i].width &&
          placed_.Height() == monitors[i].height) {
        board.Image() = i == LastOfPrimarySize() ? std::move(placed_) : placed_.Copy();
        if (board.Image().IsNull()) {
          Show(DropMessageId::BoardOutOfMemory, MessageIcon::Error, messages::kBoardOutOfMemory);
          return false;
        }
      } else {
        bool boardShort = false;
        if (!Placed(PlaceOnto(board, monitors[i].width, monitors[i].height, boardShort),
                    boardShort))
          return false;
      }
      Style style = state_.style;
      style.BoardWidth = board.Width();
      style.BoardHeight = board.Height();
      style.picture = PictureRect(board.Width(), board.Height());
      if (!DrawCalendar(board, context_.text, StylePath(state_, request_.styleFile), style,
                        state_.holidays, context_.today, monitors[i].scale))
        overflow = true;
      const std::filesystem::path name = MonitorPictureName(outcome_.fileName, i);
      if (!WriteBoard(board, name)) return false;
      outcome_.monitorFiles.push_back(name);
      if (spanned) CopyInto(desktop, board, areas[i]);
    }
    placed_ = Rgb32Image();
    if (overflow && !outcome_.overflow) {
      outcome_.overflow = true;
      Show(DropMessageId::CalendarOverflows, MessageIcon::Information,
           messages::kCalendarOverflows);
    }
    if (spanned) {
      const std::filesystem::path name = SpannedPictureName(outcome_.fileName);
      if (!WriteBoard(desktop, name)) return false;
      outcome_.spannedFile = name;
    }
    return true;
  }

  // The pictures of monitors that an earlier drop had beyond this one's (16 monitors then, 8
  // now): left, they would pass for this month's.
  void RemoveStaleMonitorPictures() const {
    for (std::size_t i = PerMonitor() ? request_.monitors.size() : 1; i < kMaxMonitors; ++i) {
      const std::filesystem::path stale = MonitorPictureName(outcome_.fileName, i);
      std::error_code ec;
      if (std::filesystem::is_regular_file(std::filesystem::symlink_status(stale, ec)))
        std::filesystem::remove(stale, ec);
    }
  }

  static void CopyInto(Board& desktop, const Board& board, const PixelRect& area) {
    Rgb32Image& target = desktop.Image();
    const Rgb32Image& source = board.Image();
    for (std::int32_t y = 0; y < source.Height(); ++y)
      std::memcpy(target.Row(area.top + y) + area.left, source.Row(y),
                  static_cast<std::size_t>(source.Width()) * 4);
  }

  bool WriteBoard(const Board& board, const std::filesystem::path& name) {
    const SaveResult written =
        SaveBoardImage(board, board.Width(), board.Height(), state_.settings.PictureType, name,
                       state_.settings.Quality, 0);
    if (!written.ok) {
      Show(DropMessageId::SaveFailed, MessageIcon::Error,
           Lines({messages::kSaveFailed, Shown(written.fileName), SaveFailureText(written)}));
      return false;
    }
    return true;
  }

  // Every written picture's name, each on its line, then the text. Beyond four, the second
  // line names the rest from the first to the last, so that the box fits a small screen.
  void AnnounceSaved() {
    const std::vector<std::filesystem::path>& files =
        outcome_.monitorFiles.empty() ? std::vector<std::filesystem::path>{outcome_.fileName}
                                      : outcome_.monitorFiles;
    std::string names;
    if (files.size() > 4) {
      names = Shown(files[0]) + messages::kNewLine + Shown(files[1]) + " ～ " +
              Shown(files.back().filename()) + messages::kNewLine;
    } else {
      for (const std::filesystem::path& name : files) names += Shown(name) + messages::kNewLine;
    }
    Show(DropMessageId::SavedUnderNameAbove, MessageIcon::Information,
         names + messages::kSavedUnderNameAbove);
  }

  void SetWallpaperIfAsked() {
    if (state_.settings.SetWallPaper != 1) return;
    outcome_.wallpaperAsked = true;
    if (!WritesBmp(state_.settings.PictureType)) {
      Show(DropMessageId::WallpaperNeedsBmp, MessageIcon::Information,
           messages::kWallpaperNeedsBmp);
      return;
    }
    // The wallpaper copies (and what is recorded of them) change under the state lock.
    const StateLock lock = StateLock::Acquire(state_.SettingsPath, std::nullopt, true);
    if (lock.timedOut()) {
      Show(DropMessageId::WallpaperFailed, MessageIcon::Error,
           Lines({messages::kWallpaperFailed, messages::kWriteBusy}));
      return;
    }
    WallpaperResult wallpaper;
    if (PerMonitor()) {
      std::vector<MonitorFile> pictures;
      for (std::size_t i = 0; i < outcome_.monitorFiles.size(); ++i)
        pictures.push_back({request_.monitors[i], outcome_.monitorFiles[i]});
      wallpaper = context_.desktop.SetMonitorWallpapers(pictures, outcome_.spannedFile);
    } else {
      wallpaper = context_.desktop.SetWallpaper(outcome_.fileName);
    }
    outcome_.wallpaperSet = wallpaper.ok;
    // Morvi's again, also after the user had chosen another; a failed note costs only the
    // next refresh's judgement, which then reads the desktop alone.
    if (wallpaper.ok && policy_.recordWallpaper && !wallpaper.backend.empty() &&
        PrepareSettingsFolder(state_.SettingsPath).ok)
      SaveWallpaperRecord(state_.SettingsPath, wallpaper.backend,
                          WallpaperRecord{true, false, wallpaper.session, wallpaper.fingerprint});
    if (!wallpaper.ok)
      Show(DropMessageId::WallpaperFailed, MessageIcon::Error,
           Lines({messages::kWallpaperFailed, WallpaperFailureText(wallpaper)}));
  }

  void OpenPreviewIfAsked() {
    if (!request_.preview || context_.desktop.OpenPreview(outcome_.fileName)) return;
    outcome_.previewFailed = true;
    Show(DropMessageId::PreviewFailed, MessageIcon::Error,
         Lines({messages::kPreviewFailed, PathText(outcome_.fileName)}));
  }

  const DropRequest& request_;
  DropContext& context_;
  const CommandLinePolicy& policy_;
  bool PerMonitor() const { return request_.monitors.size() > 1; }
  PictureFit Fit() const { return FitOf(request_.keepRatio, request_.fill); }

  AppState& state_;
  DropOutcome outcome_;
  Rgb32Image placed_;  // the primary's board before its calendar, for monitors of its size
  std::optional<PreparedCalendar> calendar_;  // the first board's, once its picture is placed
  std::int32_t width_ = 0;                    // px, from the size boxes
  std::int32_t height_ = 0;
  std::int32_t pictureWidth_ = 0;  // the picture's full size, px
  std::int32_t pictureHeight_ = 0;
};

}  // namespace

DropOutcome RunDrop(const DropRequest& request, DropContext& context,
                    const CommandLinePolicy& policy) {
  KeepLargeBlocksMapped();
  return DropRun(request, context, policy).Run();
}

}  // namespace morvi

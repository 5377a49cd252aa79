#pragma once
// One run of the drop pipeline: a dropped picture becomes the calendar picture in the
// Documents folder, then optionally the wallpaper and a preview. No widgets: the main window,
// morvi-cli and the tests hand it the values of their controls and show what it reports.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/messages.h"
#include "app/startup.h"
#include "compose/board.h"
#include "compose/monitor_layout.h"
#include "compose/panel_contrast.h"
#include "output/desktop.h"
#include "profiles/last_picture.h"

namespace morvi {

// What the main window holds when a drop arrives.
struct DropRequest {
  std::string widthText;   // txtInput(0), px
  std::string heightText;  // txtInput(1), px
  // The dropped files (local paths, as dropped); the first is used.
  std::vector<std::filesystem::path> files;
  bool keepRatio = true;       // chkRate
  bool fill = false;           // chkFill: cover the board, ratio kept; keepRatio unused
  std::int16_t drawPoint = 0;  // cmbDrawPoint index: 0 top-left .. 3 bottom-right
  // Full path of the style file kept with the selected cmbStyle entry (or morvi-cli's); a bare
  // name is looked up in the style folders (StylePath). Empty: no valid style; the built-in
  // defaults are drawn.
  std::filesystem::path styleFile;
  bool wallpaper = false;  // chkWallpaper
  bool preview = false;    // chkPreview
  // Two or more monitors, the primary first: one picture per monitor at its own size (the size
  // texts are then not used), each placed and drawn as a board of that size. Fewer: the one
  // board of the size texts.
  MonitorLayout monitors;
  // A single board's monitor scale: its calendar is drawn that much larger (each of several
  // monitors has its own in `monitors`).
  double scale = 1;
  // Whether every text's contrast is measured once the panel is tinted (DropOutcome::contrast).
  bool measureContrast = false;
};

// What morvi-cli changes about a run; a window drop keeps every default.
struct CommandLinePolicy {
  // The output path without extension instead of Documents + "morvi".
  std::optional<std::filesystem::path> outputBase;
  // Whether the two switches are written to the settings file.
  bool saveSettings = true;
  // Whether a written picture is recorded in the settings file's "LastPicture" (compose never
  // does; refresh records it itself once the wallpaper is set).
  bool recordLastPicture = true;
  // Whether a wallpaper that was set is noted in the settings file's "Wallpaper" section, so
  // that refresh knows it for Morvi's (compose never notes it).
  bool recordWallpaper = true;
  // Asked under the state lock (StateLock on SettingsPath) just before the picture is written;
  // false abandons the run there (Superseded, nothing written). Refresh checks in it that no
  // other run has saved a picture since it read its record.
  std::function<bool()> beforeWrite;
};

// Which message a run shows; the text is what a message box shows.
enum class DropMessageId {
  NoFileDropped,
  BadBoardSize,
  BoardOutOfMemory,
  NoFileExtension,  // the dropped name has no "."
  NotBmpOrJpeg,     // the text after the last "." is not bmp, jpg or jpeg
  PictureFailed,    // the picture cannot be read or decoded
  CalendarOverflows,
  SettingsNotSaved,
  NoDocumentsFolder,
  SaveFailed,
  SavedUnderNameAbove,  // the written file's name, then the text
  LastPictureNotSaved,
  WallpaperNeedsBmp,
  WallpaperFailed,
  PreviewFailed,
};

struct DropMessage {
  DropMessageId id;
  MessageIcon icon;
  std::string text;
};

// What a run reports. ShowMessage is modal: the run goes on when it returns.
class DropReporter {
 public:
  virtual ~DropReporter() = default;
  virtual void ShowMessage(const DropMessage& message) = 0;
  virtual void SetBusy(bool busy) = 0;  // the hourglass pointer on or off
};

class TextRenderer;  // compose/text_renderer.h

struct DropContext {
  AppState& state;  // settings, SettingsPath, Style (PanelPercent set by the window), holidays
  Board& board;     // picBoard: keeps its size and picture between runs
  // The Documents folder, asked only when a picture is to be written; empty when there is none.
  std::function<std::filesystem::path()> documentsFolder;
  std::chrono::year_month_day today;  // base month of the calendar
  DropReporter& reporter;
  DesktopService& desktop;
  // Set once the settings file's failure has been told; a window keeps it between drops so
  // that the warning comes once. Null: told at every run.
  bool* settingsWarned = nullptr;
  // Draws the calendar's texts; it must outlive the run. Null: the calendar has no text, and
  // is told as falling off the picture.
  const TextRenderer* text = nullptr;
};

enum class DropStatus {
  Refused,     // stopped before the picture was loaded (bad size, no file, bad name)
  Failed,      // stopped by an error after that; nothing claimed as saved
  Done,        // the picture was written (SavedUnderNameAbove shown)
  Superseded,  // policy.beforeWrite said no: another run's newer picture stays
};

struct DropOutcome {
  DropStatus status = DropStatus::Refused;
  std::filesystem::path fileName;  // the written picture (Done), or the one attempted
  bool overflow = false;           // CalendarOverflows was shown
  bool settingsSaved = false;      // the settings file was rewritten
  bool lastPictureSaved = false;   // "LastPicture" was rewritten
  bool wallpaperAsked = false;     // Settings.SetWallPaper was 1
  bool wallpaperSet = false;       // SetWallpaper succeeded
  bool previewFailed = false;
  // Several monitors: every monitor's written picture, the primary's (fileName) first, and the
  // spanned picture of the whole desktop when the desktop took one.
  std::vector<std::filesystem::path> monitorFiles;
  std::filesystem::path spannedFile;
  // With measureContrast: every text of the (primary) picture against what lies under it.
  std::vector<TextContrast> contrast;
};

// Whether the style draws a mark on today's date, so that its picture changes every day.
inline bool MarksToday(const Style& style) { return style.TodayMark == 1 || style.TodayMark == 2; }

// The picture of monitor `index` (0 the primary, whose picture is `primaryFile` itself) and of
// the whole desktop, beside the primary's: "morvi.bmp", "morvi-2.bmp", ..., "morvi-desktop.bmp".
std::filesystem::path MonitorPictureName(const std::filesystem::path& primaryFile,
                                         std::size_t index);
std::filesystem::path SpannedPictureName(const std::filesystem::path& primaryFile);

// Sizes the board, checks the name, loads and places the picture, draws the calendar, saves
// the two switches, writes the picture, records and announces it, then sets the wallpaper and
// opens the preview when asked. Every message goes through context.reporter, in that order.
DropOutcome RunDrop(const DropRequest& request, DropContext& context,
                    const CommandLinePolicy& policy = {});

// The record of a run that wrote `writtenFile`: the request's picture and style as full paths,
// the board's size, the panel, format and quality the run used, and today's month.
LastPicture MakeLastPicture(const DropRequest& request, const AppState& state, const Board& board,
                            std::chrono::year_month_day today,
                            const std::filesystem::path& writtenFile);

// Where the run reads `styleFile` from: an absolute path as it is, a name from the style
// folders (the user's first), nothing for the empty name.
std::filesystem::path StylePath(const AppState& state, const std::filesystem::path& styleFile);

// Settings.PictureType 1 and 2 write JPEG and PNG; every other value writes BMP, which is
// therefore also the one format that can become the wallpaper.
inline bool WritesBmp(std::int16_t pictureType) { return pictureType != 1 && pictureType != 2; }

}  // namespace morvi

// morvi-cli refresh: the last drop made again when the month has changed since (or always,
// with --force), through the same pipeline, into the same file, and the wallpaper set again
// when the drop set it; a wallpaper made for several monitors is made for each again, and for
// the monitors as they are now when they have changed. What the drop recorded is all it uses; the
// window's settings stay as they are. The timer of install-timer runs it daily.

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "app/drop_pipeline.h"
#include "app/failure_text.h"
#include "app/messages.h"
#include "app/wallpaper_ownership.h"
#include "cli/cli_platform.h"
#include "cli/cli_support.h"
#include "cli/option_table.h"
#include "cli/verbs.h"
#include "compose/monitor_layout.h"
#include "files/path_text.h"
#include "profiles/last_picture.h"
#include "profiles/state_lock.h"
#include "profiles/style.h"
#include "profiles/wallpaper_record.h"

namespace morvi::cli {
namespace {

constexpr const char* kName = "morvi-cli refresh";

constexpr const char* kNotes =
    "Makes the calendar picture of the last drop again when the month has changed since it\n"
    "was made (always, with --force), writes it to the same file and sets it as the\n"
    "wallpaper again when the drop did, as long as the desktop still shows Morvi's picture.\n"
    "On desktops that forget the wallpaper at logout it puts it back, also within the month.\n"
    "A picture whose style marks today's date is made again on each new day, and only then.\n"
    "Exits with 0 when there was nothing to do.\n";

struct RefreshOptions {
  bool force = false;
  std::optional<std::chrono::year_month_day> today;
};

std::optional<std::chrono::year_month_day> ParseDate(const std::string& text) {
  if (text.size() != 10 || text[7] != '-') return std::nullopt;
  const std::optional<std::chrono::year_month> month = ParseMonthText(text.substr(0, 7));
  if (!month || text[8] < '0' || text[8] > '9' || text[9] < '0' || text[9] > '9')
    return std::nullopt;
  const unsigned day = static_cast<unsigned>((text[8] - '0') * 10 + (text[9] - '0'));
  const std::chrono::year_month_day date = *month / std::chrono::day{day};
  if (!date.ok()) return std::nullopt;
  return date;
}

constexpr OptionRow<RefreshOptions> kOptions[] = {
    {{"--force", "", "make it again even when the month has not changed"},
     [](RefreshOptions& o, const std::string&) -> std::optional<std::string> {
       o.force = true;
       return std::nullopt;
     }},
    {{"--today", "YYYY-MM-DD", "take this date as today (for testing)"},
     [](RefreshOptions& o, const std::string& v) -> std::optional<std::string> {
       o.today = ParseDate(v);
       if (!o.today) return "--today takes YYYY-MM-DD, for example 2027-04-01: " + v;
       return std::nullopt;
     }},
};

// A file the record names (as PathText wrote it).
bool IsFile(const std::string& recorded) {
  std::error_code ec;
  return std::filesystem::is_regular_file(PathOfText(recorded), ec);
}

int Fail(const std::string& text) {
  std::cerr << kName << ": " << text << '\n';
  return 1;
}

// This month's picture is already made: only the wallpaper goes back, under the state lock,
// and is noted for this session.
int PutWallpaperBack(const std::filesystem::path& settingsPath, const std::string& picture) {
  const StateLock lock = StateLock::Acquire(settingsPath);
  if (lock.timedOut()) {
    std::cerr << kName << ": " << messages::kWriteBusy << '\n';
    return 1;
  }
  const WallpaperResult result = SystemDesktopService()->SetWallpaper(PathOfText(picture));
  if (!result.ok) {
    std::cerr << kName << ": " << messages::kWallpaperFailed << '\n'
              << Plain(WallpaperFailureText(result)) << '\n';
    std::cerr << kName << ": " << messages::kRefreshRetryLater << '\n';
    return 1;
  }
  SaveWallpaperRecord(settingsPath, result.backend,
                      WallpaperRecord{true, false, result.session, result.fingerprint});
  std::cerr << kName << ": " << messages::kRefreshWallpaperPutBack << '\n';
  std::cout << picture << '\n';
  return 0;
}

// A wallpaper made for the monitors follows them: another layout since (a monitor added,
// removed, turned or rescaled; looked at when the login runs refresh) is drawn for at once.
// `monitors` and the record's board become the layout found now; true when it is not the
// recorded one. A single board on the primary monitor gets the primary's `boardScale`.
bool FollowMonitors(LastPicture& record, MonitorLayout& monitors, double& boardScale) {
  if (!record.SetWallPaper || !WritesBmp(record.PictureType)) return false;
  const MonitorLayout now = ConnectedMonitors();
  boardScale =
      BoardScale(now, std::to_string(record.BoardWidth), std::to_string(record.BoardHeight));
  const bool boardWasPrimary = now.size() > 1 && now.front().width == record.BoardWidth &&
                               now.front().height == record.BoardHeight;
  if (now.empty() || (monitors.empty() && !boardWasPrimary)) return false;
  const MonitorLayout wanted = now.size() > 1 ? now : MonitorLayout();
  const bool changed = !SameGeometry(wanted, monitors) || now.front().width != record.BoardWidth ||
                       now.front().height != record.BoardHeight;
  monitors = wanted;
  record.BoardWidth = now.front().width;
  record.BoardHeight = now.front().height;
  return changed;
}

// The wallpaper only while it is Morvi's (see PlanWallpaper): the user's choice is kept, and
// a desktop that lost it at this login gets it back even within the month.
WallpaperPlan PlanRefreshWallpaper(const std::filesystem::path& settingsPath,
                                   const std::string& picture) {
  const WallpaperState now = CurrentWallpaper(PathOfText(picture));
  const WallpaperRecord noted = LoadWallpaperRecord(settingsPath, now.desktop);
  const WallpaperPlan plan = PlanWallpaper(now, noted);
  if (plan == WallpaperPlan::LeaveToUser) {
    std::cerr << kName << ": " << messages::kRefreshWallpaperLeftToUser << '\n';
    if (!noted.userChose)
      SaveWallpaperRecord(settingsPath, now.desktop,
                          WallpaperRecord{true, true, noted.session, noted.fingerprint});
  }
  return plan;
}

// The drop that makes the record's picture again, into the same file.
CliDrop RefreshDrop(const LastPicture& record, const MonitorLayout& monitors, double boardScale,
                    bool wallpaper) {
  // A timer's environment may name a display that is gone; nothing here needs one.
  CliDrop drop{kName, true, {}, {}};
  DropChoices& choices = drop.choices;
  choices.widthText = std::to_string(record.BoardWidth);
  choices.heightText = std::to_string(record.BoardHeight);
  choices.files = {PathOfText(record.Picture)};
  choices.keepRatio = record.RateHold;
  choices.fill = record.Fill;
  choices.drawPoint = record.DrawPoint;
  choices.styleFile = PathOfText(record.StyleFile);
  choices.wallpaper = wallpaper;
  choices.panelPercent = record.PanelPercent;
  choices.panelAuto = record.PanelAuto;
  choices.pictureType = record.PictureType;
  choices.quality = record.Quality;
  choices.monitors = monitors;
  choices.scale = boardScale;
  // Its extension matches the format: kept as it is.
  drop.policy.outputBase = PathOfText(record.OutputFile);
  drop.policy.saveSettings = false;
  drop.policy.recordLastPicture = false;  // by RecordRefresh, once the wallpaper is known set
  return drop;
}

// After the drop: the month is recorded only once the desktop shows the new picture, so that
// a run before the desktop was up (a timer catching up at start) is repeated by the next one.
// `day`: the day a style that marks today marked, else 0.
int RecordRefresh(const DropOutcome& outcome, LastPicture record, std::chrono::year_month month,
                  std::int16_t day, const MonitorLayout& monitors,
                  const std::filesystem::path& settingsPath) {
  if (outcome.status == DropStatus::Superseded) {
    std::cerr << kName << ": " << messages::kRefreshSuperseded << '\n';
    return 0;
  }
  if (outcome.status != DropStatus::Done) return 1;
  if (outcome.wallpaperAsked && !outcome.wallpaperSet) {
    std::cerr << kName << ": " << messages::kRefreshRetryLater << '\n';
    return 1;
  }
  record.Month = month;
  record.Day = day;
  record.OutputFile = PathText(outcome.fileName);
  record.Monitors = monitors.size() > 1 ? MonitorListText(monitors) : std::string();
  const WriteResult saved = SaveLastPicture(settingsPath, record);
  if (!saved.ok)
    return Fail(Plain(std::string(messages::kLastPictureNotSaved) + "\n" + PathText(settingsPath) +
                      "\n" + messages::WriteFailureText(saved)));
  return 0;
}

}  // namespace

int RunRefresh(const Args& args, const AppLayout& layout) {
  RefreshOptions options;
  if (const std::optional<int> exit = StartVerb<RefreshOptions>(
          "refresh", "[--force] [--today YYYY-MM-DD]", kOptions, kNotes, args, options,
          [](const std::vector<std::string>& operands) -> std::optional<std::string> {
            if (!operands.empty()) return "unknown argument: " + operands.front();
            return std::nullopt;
          }))
    return *exit;
  const std::chrono::year_month_day today = options.today.value_or(LocalToday());
  const std::chrono::year_month month = today.year() / today.month();

  // Everything that can stop the refresh is judged before anything is loaded or written.
  const std::filesystem::path settingsPath = layout.SettingsPath();
  const LastPictureLoad load =
      settingsPath.empty() ? LastPictureLoad{} : LoadLastPicture(settingsPath);
  if (load.status == LastPictureStatus::Missing)
    return Fail(std::string(messages::kRefreshNoRecord) + "\n" + PathText(settingsPath));
  if (load.status == LastPictureStatus::Broken)
    return Fail(std::string(messages::kRefreshBrokenRecord) + "\n" + PathText(settingsPath) + " (" +
                load.badKey + ")");
  LastPicture record = load.record;
  const MonitorListParse recorded =
      record.Monitors.empty() ? MonitorListParse{} : ParseMonitorList(record.Monitors);
  if (!recorded.error.empty())
    return Fail(std::string(messages::kRefreshBrokenRecord) + "\n" + PathText(settingsPath) +
                " (Monitors)");
  MonitorLayout monitors = recorded.monitors;
  double boardScale = 1;
  bool layoutChanged = FollowMonitors(record, monitors, boardScale);
  const bool wallpaperWanted = record.SetWallPaper && WritesBmp(record.PictureType);
  const WallpaperPlan plan = wallpaperWanted ? PlanRefreshWallpaper(settingsPath, record.OutputFile)
                                             : WallpaperPlan::SetAsUsual;
  // Pictures for several monitors are put back by drawing them all again.
  if (plan == WallpaperPlan::PutBack && !monitors.empty()) layoutChanged = true;
  // A style that marks today makes a picture of the day: it is made again on another day, and
  // only then (the timer runs daily).
  Style recordedStyle;
  if (!record.StyleFile.empty()) LoadStyle(PathOfText(record.StyleFile), recordedStyle, today);
  const bool daily = MarksToday(recordedStyle);
  const auto day = static_cast<std::int16_t>(static_cast<unsigned>(today.day()));
  const bool sameDay = !daily || record.Day == day;
  if (!options.force && record.Month == month && sameDay && !layoutChanged) {
    if (plan == WallpaperPlan::PutBack && IsFile(record.OutputFile))
      return PutWallpaperBack(settingsPath, record.OutputFile);
    std::cerr << kName << ": " << messages::kRefreshUpToDate << " (" << MonthText(month) << ", "
              << record.OutputFile << ")\n";
    return 0;
  }
  if (!IsFile(record.Picture))
    return Fail(std::string(messages::kRefreshPictureGone) + "\n" + record.Picture);
  if (!record.StyleFile.empty() && !IsFile(record.StyleFile))
    return Fail(std::string(messages::kRefreshStyleGone) + "\n" + record.StyleFile);

  // A JPEG or PNG never became the wallpaper; asking again would only repeat WallpaperNeedsBmp.
  CliDrop drop = RefreshDrop(record, monitors, boardScale,
                             wallpaperWanted && plan != WallpaperPlan::LeaveToUser);
  // From the writing of the picture to the record, under the state lock; a drop that came in
  // while the picture was being made is newer, and stays.
  const LastPicture read = load.record;  // as read, before the monitors were looked at
  StateLock lock;
  drop.policy.beforeWrite = [&] {
    lock = StateLock::Acquire(settingsPath);
    const LastPictureLoad now = LoadLastPicture(settingsPath);
    return now.status == LastPictureStatus::Found && now.record == read;
  };
  return RecordRefresh(RunCliDrop(drop, layout, today), record, month,
                       daily ? day : std::int16_t{0}, monitors, settingsPath);
}

}  // namespace morvi::cli

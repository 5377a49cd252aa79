/*
 * Carries the pipeline's wallpaper requests to the Windows calls and translates their types and
 * outcomes back. Both setters check the picture files first, so a missing one is named before the
 * desktop is touched. The wallpaper state is judged by comparing what the monitors show with the
 * files the caller passes in.
 */
#include "windows/desktop_service_win.h"

#include <algorithm>
#include <system_error>

#include "files/path_text.h"
#include "windows/desktop_win.h"

namespace morvi {

namespace {

// Whether every picture is there; otherwise says which is not.
bool PicturesThere(const std::vector<std::filesystem::path>& files, WallpaperResult& result) {
  // Set before the checks, so that a failed result names its desktop too.
  result.backend = kWindowsDesktopName;
  for (const std::filesystem::path& file : files) {
    std::error_code ec;
    // With `ec` nothing is thrown; a path that cannot be examined counts as missing.
    if (std::filesystem::is_regular_file(file, ec)) continue;
    result.reason = "no picture file " + PathText(file);
    result.problem = WallpaperProblem::PictureMissing;
    result.subject = PathText(file);
    return false;
  }
  return true;
}

// Keeps the backend name already in `result` and takes over only success and reason.
WallpaperResult Told(WallpaperResult result, const WindowsDesktopResult& set) {
  result.ok = set.ok;
  result.reason = set.reason;
  return result;
}

}  // namespace

WallpaperResult WindowsDesktop::SetWallpaper(const std::filesystem::path& file) {
  WallpaperResult result;
  if (!PicturesThere({file}, result)) return result;
  return Told(result, SetWindowsWallpaper(file));
}

WallpaperResult WindowsDesktop::SetMonitorWallpapers(const std::vector<MonitorFile>& pictures,
                                                     const std::filesystem::path&) {
  WallpaperResult result;
  std::vector<std::filesystem::path> files;
  std::vector<WindowsMonitorPicture> shown;
  for (const MonitorFile& picture : pictures) {
    const Monitor& m = picture.monitor;
    files.push_back(picture.file);
    // The rectangle holds edges, not a size: x 1920 with width 2560 gives right 4480.
    shown.push_back({PixelRect{m.x, m.y, m.x + m.width, m.y + m.height}, picture.file});
  }
  // All files are checked before any is set, so one missing picture leaves every monitor as it
  // was.
  if (!PicturesThere(files, result)) return result;
  return Told(result, through_ ? SetMonitorWallpapersThrough(*through_, shown)
                               : SetWindowsMonitorWallpapers(shown));
}

MonitorLayout MonitorLayoutOf(const std::vector<WindowsMonitor>& monitors) {
  MonitorLayout layout;
  for (const WindowsMonitor& found : monitors) {
    Monitor& monitor = layout.emplace_back();
    monitor.name = PathText(std::filesystem::path(found.id));
    monitor.x = found.rect.left;
    monitor.y = found.rect.top;
    // Edges back to a size; a monitor left of the primary, from -1920 to 0, is 1920 wide.
    monitor.width = found.rect.right - found.rect.left;
    monitor.height = found.rect.bottom - found.rect.top;
    monitor.scale = found.scale;
  }
  return layout;
}

bool WindowsDesktop::OpenPreview(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec) && OpenWithAssociatedProgram(file).ok;
}

WallpaperState WindowsWallpaperState(const std::vector<std::filesystem::path>& morvis) {
  return WallpaperStateOf(WindowsShownWallpapers(), morvis);
}

WallpaperState WallpaperStateOf(const std::vector<ShownWallpaper>& shown,
                                const std::vector<std::filesystem::path>& morvis) {
  WallpaperState state;
  state.desktop = kWindowsDesktopName;
  state.keptAcrossSessions = true;
  if (!shown.empty()) state.shown = PathText(shown.front().picture);
  auto isMorvis = [&morvis](const ShownWallpaper& monitor) {
    return std::any_of(morvis.begin(), morvis.end(), [&monitor](const std::filesystem::path& p) {
      std::error_code ec;
      // Compares the files themselves, so different spellings of one path match. A file that is
      // gone sets `ec` and counts as no match, and so does a monitor without a picture.
      return !monitor.picture.empty() && std::filesystem::equivalent(monitor.picture, p, ec);
    });
  };
  // all_of is true for an empty list, so without the first test an unreadable desktop would pass
  // as Morvi's.
  const bool allMorvis = !shown.empty() && std::all_of(shown.begin(), shown.end(), isMorvis);
  state.owner = allMorvis ? WallpaperOwner::Morvi : WallpaperOwner::User;
  return state;
}

}  // namespace morvi

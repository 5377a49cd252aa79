#pragma once
// Doubles and fixtures for the drop pipeline and the windows: a reporter and a desktop that
// record what a run does, pictures and style files written on the fly, the settings file
// read back key by key.

#include <QColor>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/drop_pipeline.h"

namespace morvi::test {

// Every call in the order it came: "busy on", "busy off", "message <id>", "wallpaper <file>",
// "preview <file>".
struct EventLog {
  std::vector<std::string> events;
};

std::string IdName(DropMessageId id);

class RecordingReporter : public DropReporter {
 public:
  explicit RecordingReporter(EventLog& log) : log_(log) {}
  void ShowMessage(const DropMessage& message) override;
  void SetBusy(bool busy) override;
  std::vector<DropMessage> messages;
  std::function<void(const DropMessage&)> onMessage;  // runs while the "box" is open
  int busyDepth = 0;

 private:
  EventLog& log_;
};

class RecordingDesktop : public DesktopService {
 public:
  explicit RecordingDesktop(EventLog& log) : log_(log) {}
  WallpaperResult SetWallpaper(const std::filesystem::path& file) override;
  bool OpenPreview(const std::filesystem::path& file) override;
  bool SpansMonitors() override { return spans; }
  // Logged as "monitor wallpapers FILE FILE ..." or "spanned wallpaper FILE".
  WallpaperResult SetMonitorWallpapers(const std::vector<MonitorFile>& pictures,
                                       const std::filesystem::path& spannedFile) override;
  bool spans = false;
  std::vector<MonitorFile> monitorPictures;  // the last SetMonitorWallpapers call's
  WallpaperResult wallpaperResult{true, false, "recording", "", ""};
  bool previewResult = true;

 private:
  EventLog& log_;
};

// A picture of one colour, in the format QImageWriter knows by `format` ("BMP", "JPG").
void WritePicture(const std::filesystem::path& file, int width, int height, QColor color,
                  const char* format);

// A style file with a complete "StyleInfo" (or without "Info" when `info` is null) and extra
// INI text after it.
void WriteStyle(const std::filesystem::path& file, const std::string& name, const std::string& user,
                const char* info, const std::string& extra = "");

// One month, a small block: fits on a 200 x 200 board against its bottom-right corner.
inline const std::string kSmallLayout = "[Span]\nFrom=0\nTo=0\n";

// The "Setting" section of a settings file as key -> value (missing file: empty map).
std::map<std::string, std::string> ReadSettingsFile(const std::filesystem::path& file);
void WriteSettingsFile(const std::filesystem::path& file,
                       const std::map<std::string, std::string>& values);

// Files directly inside `folder` (names only), sorted.
std::vector<std::string> FolderContents(const std::filesystem::path& folder);

}  // namespace morvi::test

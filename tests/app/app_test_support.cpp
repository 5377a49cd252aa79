#include "tests/app/app_test_support.h"

#include <QImage>
#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "files/path_text.h"
#include "tests/support/test_support.h"

namespace morvi::test {

std::string IdName(DropMessageId id) {
  switch (id) {
    case DropMessageId::NoFileDropped:
      return "NoFileDropped";
    case DropMessageId::BadBoardSize:
      return "BadBoardSize";
    case DropMessageId::BoardOutOfMemory:
      return "BoardOutOfMemory";
    case DropMessageId::NoFileExtension:
      return "NoFileExtension";
    case DropMessageId::NotBmpOrJpeg:
      return "NotBmpOrJpeg";
    case DropMessageId::PictureFailed:
      return "PictureFailed";
    case DropMessageId::CalendarOverflows:
      return "CalendarOverflows";
    case DropMessageId::SettingsNotSaved:
      return "SettingsNotSaved";
    case DropMessageId::NoDocumentsFolder:
      return "NoDocumentsFolder";
    case DropMessageId::SaveFailed:
      return "SaveFailed";
    case DropMessageId::SavedUnderNameAbove:
      return "SavedUnderNameAbove";
    case DropMessageId::LastPictureNotSaved:
      return "LastPictureNotSaved";
    case DropMessageId::WallpaperNeedsBmp:
      return "WallpaperNeedsBmp";
    case DropMessageId::WallpaperFailed:
      return "WallpaperFailed";
    case DropMessageId::PreviewFailed:
      return "PreviewFailed";
  }
  return "?";
}

void RecordingReporter::ShowMessage(const DropMessage& message) {
  messages.push_back(message);
  log_.events.push_back("message " + IdName(message.id));
  if (onMessage) onMessage(message);
}

void RecordingReporter::SetBusy(bool busy) {
  busyDepth += busy ? 1 : -1;
  log_.events.push_back(busy ? "busy on" : "busy off");
}

WallpaperResult RecordingDesktop::SetWallpaper(const std::filesystem::path& file) {
  log_.events.push_back("wallpaper " + PathText(file));
  return wallpaperResult;
}

WallpaperResult RecordingDesktop::SetMonitorWallpapers(const std::vector<MonitorFile>& pictures,
                                                       const std::filesystem::path& spannedFile) {
  monitorPictures = pictures;
  if (spans) {
    log_.events.push_back("spanned wallpaper " + PathText(spannedFile));
  } else {
    std::string event = "monitor wallpapers";
    for (const MonitorFile& picture : pictures) event += " " + PathText(picture.file);
    log_.events.push_back(event);
  }
  return wallpaperResult;
}

bool RecordingDesktop::OpenPreview(const std::filesystem::path& file) {
  log_.events.push_back("preview " + PathText(file));
  return previewResult;
}

void WritePicture(const std::filesystem::path& file, int width, int height, QColor color,
                  const char* format) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  if (!image.save(QString::fromStdString(file.string()), format, 95))
    throw std::runtime_error("cannot write " + file.string());
}

void WriteStyle(const std::filesystem::path& file, const std::string& name, const std::string& user,
                const char* info, const std::string& extra) {
  std::string text = "[StyleInfo]\nName=" + name + "\nUser=" + user + "\n";
  if (info) text += std::string("Info=") + info + "\n";
  WriteFile(file, text + extra);
}

std::map<std::string, std::string> ReadSettingsFile(const std::filesystem::path& file) {
  std::map<std::string, std::string> values;
  std::istringstream in(ReadFile(file));
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inSection = line == "[Setting]";
      continue;
    }
    const std::size_t equals = line.find('=');
    if (inSection && equals != std::string::npos)
      values.emplace(line.substr(0, equals), line.substr(equals + 1));
  }
  return values;
}

void WriteSettingsFile(const std::filesystem::path& file,
                       const std::map<std::string, std::string>& values) {
  std::string text = "[Setting]\r\n";
  for (const auto& [key, value] : values) text += key + "=" + value + "\r\n";
  WriteFile(file, text);
}

std::vector<std::string> FolderContents(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace morvi::test

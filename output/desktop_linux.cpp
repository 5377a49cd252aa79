/*
 * Puts pictures on a Linux desktop as wallpaper and opens files and web pages for the user. Both
 * wallpaper setters check their input, choose a backend from the environment and go through
 * ApplyFreshCopies, which copies the sources under new names, hands the copies to the backend and
 * then deletes either the older copies or the new ones. The free functions share no variables;
 * earlier copies are known only by their names in the copy folder. SystemDesktop takes the
 * environment once, when constructed, and forwards to the free functions.
 */
#include "output/desktop_linux.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <vector>

#include "files/atomic_file.h"
#include "output/atomic_file_device.h"
#include "output/wallpaper_backend.h"
#include "paths/qt_path.h"
#include "text/ascii_case.h"
#include "text/text_encoding.h"

extern char** environ;

namespace morvi {
namespace {

// Names the copies and also marks which files RemoveOtherCopies may delete, so copies made under a
// different prefix would stay behind for good.
constexpr const char* kCopyPrefix = "morvi-";

// Without the dot, so "A.BMP" gives "bmp"; a name without an extension gives an empty string.
std::string LowerExtension(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  return LowerAscii(extension);
}

struct Copy {
  std::filesystem::path file;  // empty on failure
  WriteResult written;         // why not
};

// For failures met outside the file writer; the writer's own WriteResult is passed on unchanged
// instead.
Copy NoCopy(std::string reason, SystemFailure system = {}) {
  return {{}, {false, std::move(reason), FileWriteError::Failed, std::move(system)}};
}

// Copies the picture's bytes into `writer`; empty, or why it could not be read.
std::string CopyInto(const std::filesystem::path& picture, AtomicFileWriter& writer) {
  QFile source;
  if (const std::string why = OpenFileByBytes(source, picture, QIODevice::ReadOnly); !why.empty())
    return "cannot read " + picture.string() + ": " + why;
  // 1 MiB at a time, held on the heap, so the picture's size does not decide the memory used.
  std::vector<char> chunk(1 << 20);
  for (;;) {
    const qint64 n = source.read(chunk.data(), static_cast<qint64>(chunk.size()));
    if (n < 0) return "cannot read " + picture.string() + ": " + source.errorString().toStdString();
    // A refused write ends the loop with an empty string too, since this result speaks only of
    // reading; MakeFreshCopy learns about the writing side from Commit.
    if (n == 0 || !writer.Write(chunk.data(), static_cast<std::size_t>(n))) return {};
  }
}

// Writes the picture under a name no earlier copy had, whole or not at all.
Copy MakeFreshCopy(const std::filesystem::path& picture, const std::filesystem::path& folder,
                   const std::string& extension) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec)
    return NoCopy("cannot create " + folder.string() + ": " + ec.message(),
                  {folder.string(), ec.value()});

  // Decided by extension alone: "photo.BMP" wanted as "bmp" is copied byte for byte, while wanted
  // as "png" it is decoded and encoded again.
  const bool convert = extension != LowerExtension(picture);
  QImage image;
  // Decoded once, before the loop opens a writer, so an unreadable picture fails before any copy
  // is begun. The null format lets Qt recognise the type by itself.
  if (convert) {
    QFile source;
    if (!OpenFileByBytes(source, picture, QIODevice::ReadOnly).empty() ||
        !image.load(&source, nullptr))
      return NoCopy("cannot read " + picture.string() + " to convert it to " + extension);
  }

  const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  // With stamp 1700000000000 and "bmp" the names tried are morvi-1700000000000.bmp, then
  // morvi-1700000000000-1.bmp, up to -99. The suffix matters when copies for several monitors are
  // made within one millisecond.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = kCopyPrefix + std::to_string(stamp);
    if (attempt > 0) name += "-" + std::to_string(attempt);
    name += "." + extension;
    const std::filesystem::path file = folder / name;
    // symlink_status does not follow links, so even a dangling link counts as a taken name. A
    // lookup that fails counts as free, and Open then has the say.
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) continue;
    AtomicFileWriter writer(file);
    if (const WriteResult opened = writer.Open(); !opened.ok) return {{}, opened};
    if (convert) {
      AtomicFileDevice device(writer);
      // A failed save while the writer is still ok means the encoder gave up, which only this
      // branch can report. If the writer failed, its own more exact error is left for Commit to
      // return.
      if (!image.save(&device, extension.c_str()) && writer.result().ok)
        return NoCopy("cannot convert " + picture.string() + " to " + extension);
    } else if (std::string why = CopyInto(picture, writer); !why.empty()) {
      return NoCopy(std::move(why));
    }
    if (const WriteResult written = writer.Commit(); !written.ok) return {{}, written};
    return {file, {}};
  }
  // Reached only when all 100 names were taken; EEXIST is chosen here, not taken from a failed
  // call.
  return NoCopy("no free file name in " + folder.string(), {folder.string(), EEXIST});
}

// Every earlier copy, now that `keep` is the wallpaper.
void RemoveOtherCopies(const std::filesystem::path& folder,
                       const std::vector<std::filesystem::path>& keep) {
  // The error_code overloads keep this cleanup from throwing: a folder that cannot be listed ends
  // the loop, and the wallpaper already set still counts as a success.
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& file = it->path();
    // Paths are compared as text, which works because the kept copies and the iterator's entries
    // are both built from the same `folder`.
    if (std::find(keep.begin(), keep.end(), file) != keep.end() ||
        file.filename().string().rfind(kCopyPrefix, 0) != 0)
      continue;
    // Kept apart from `ec`, which steers the loop: one file that cannot be deleted must not stop
    // the rest.
    std::error_code removeError;
    if (it->is_regular_file(removeError)) std::filesystem::remove(file, removeError);
  }
}

// QDesktopServices where the platform plugin opens URLs (xcb, wayland: xdg-open, or the
// portal inside a sandbox). Without a GUI application or on a plugin that cannot (offscreen,
// minimal: morvi-cli), xdg-open directly. Either way an argument list, and nothing waits.
bool OpenUrl(const QUrl& url) {
  // The cast gives null both without an application and with a plain QCoreApplication, so the
  // platform name is asked only of a GUI application.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
      QGuiApplication::platformName() != QLatin1String("offscreen") &&
      QGuiApplication::platformName() != QLatin1String("minimal"))
    return QDesktopServices::openUrl(url);
  const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (xdgOpen.isEmpty()) return false;
  // The encoded URL is pure ASCII (a space is %20), so Latin-1 loses nothing. True means that
  // xdg-open started, not that it opened the address.
  return QProcess::startDetached(xdgOpen, {QString::fromLatin1(url.toEncoded())});
}

}  // namespace

DesktopEnvironment DesktopEnvironment::FromProcess() {
  DesktopEnvironment env;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    // Split at the first '=', so "A=b=c" becomes A with value "b=c"; emplace keeps the first of
    // duplicate names.
    env.vars.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  // XDG: a relative XDG_DATA_HOME is to be ignored.
  const std::string dataHome = env.Get("XDG_DATA_HOME");
  // XDG_DATA_HOME=/data gives /data/morvi. With neither variable usable dataFolder stays empty,
  // which ApplyFreshCopies refuses, as it does a relative path from HOME.
  if (!dataHome.empty() && dataHome.front() == '/')
    env.dataFolder = std::filesystem::path(dataHome) / "morvi";
  else if (const std::string home = env.Get("HOME"); !home.empty())
    env.dataFolder = std::filesystem::path(home) / ".local" / "share" / "morvi";
  return env;
}

// An unset variable and one set to nothing look the same to callers.
std::string DesktopEnvironment::Get(const std::string& name) const {
  const auto found = vars.find(name);
  return found == vars.end() ? std::string() : found->second;
}

namespace {

// Hands the desktop fresh copies of `sources` in its own copy folder (most desktops would
// not notice that a file of the same name changed) and keeps them only when it took them.
WallpaperResult ApplyFreshCopies(
    const WallpaperBackend& backend, const DesktopEnvironment& env,
    const std::vector<std::filesystem::path>& sources,
    const std::function<WallpaperResult(const std::vector<std::filesystem::path>&)>& apply) {
  WallpaperResult result;
  result.backend = std::string(DesktopName(backend.Desktop()));
  // Without a desktop the backend gets the source itself and no copy is made. `sources` must not
  // be empty, which both callers ensure.
  if (backend.Desktop() == WallpaperDesktop::None) {
    result = backend.Apply(sources.front());
    result.backend = "none";
    return result;
  }
  if (env.dataFolder.empty() || !env.dataFolder.is_absolute()) {
    result.reason = "no data folder for the wallpaper copy";
    result.problem = WallpaperProblem::NoCopyFolder;
    return result;
  }
  // One folder per desktop: two desktops of one user each keep the copy they show.
  const std::filesystem::path folder = WallpaperCopyFolder(env, backend.Desktop());
  if (backend.NeedsUtf8Names() && !IsValidUtf8(folder.string())) {
    result.reason = "the name of the data folder is not UTF-8, which " + result.backend +
                    " cannot take: " + ReadableFileName(folder.string());
    result.refusedName = true;
    result.subject = ReadableFileName(folder.string());
    return result;
  }
  std::vector<std::filesystem::path> copies;
  // Captures by reference, so it removes whatever has been pushed by the time it is called.
  auto removeCopies = [&copies] {
    std::error_code ec;
    for (const std::filesystem::path& copy : copies) std::filesystem::remove(copy, ec);
  };
  // All or nothing: if the second of three copies fails, the first is deleted and the desktop is
  // never asked.
  for (const std::filesystem::path& source : sources) {
    const Copy copy = MakeFreshCopy(source, folder, backend.CopyExtension(LowerExtension(source)));
    if (copy.file.empty()) {
      removeCopies();
      result.reason = copy.written.reason;
      result.problem = WallpaperProblem::CopyFailed;
      result.copy = copy.written;
      return result;
    }
    copies.push_back(copy.file);
  }
  // apply's result replaces the whole struct, so the backend name is saved and put back.
  const std::string name = result.backend;
  result = apply(copies);
  result.backend = name;
  // Session and fingerprint are read after apply, so that they describe the new wallpaper.
  if (result.ok) result.session = backend.Session();
  if (result.ok) result.fingerprint = backend.ShownFingerprint();
  // Older copies go only after success: until then the desktop may still be showing one of them.
  if (result.ok)
    RemoveOtherCopies(folder, copies);
  else
    removeCopies();
  return result;
}

}  // namespace

WallpaperResult SetWallpaper(const std::string& fileName, const DesktopEnvironment& env) {
  const auto backend = ChooseWallpaperBackend(env);
  WallpaperResult result;
  result.backend = std::string(DesktopName(backend->Desktop()));

  // Most desktops take a missing file without complaint and show a plain colour.
  std::error_code ec;
  // Made absolute because the working directory means nothing to the desktop's own process.
  const std::filesystem::path picture =
      fileName.empty() ? std::filesystem::path() : std::filesystem::absolute(fileName, ec);
  if (fileName.empty() || ec || !std::filesystem::is_regular_file(picture, ec)) {
    result.reason = "the picture file does not exist: " + fileName;
    result.problem = WallpaperProblem::PictureMissing;
    result.subject = fileName;
    return result;
  }
  return ApplyFreshCopies(*backend, env, {picture},
                          [&](const auto& copies) { return backend->Apply(copies.front()); });
}

WallpaperState ReadWallpaperState(const DesktopEnvironment& env) {
  const auto backend = ChooseWallpaperBackend(env);
  WallpaperState state;
  state.desktop = std::string(DesktopName(backend->Desktop()));
  // Without a desktop only its name is filled in; the other fields keep their defaults.
  if (backend->Desktop() == WallpaperDesktop::None) return state;
  state.owner = backend->Owner(WallpaperCopyFolder(env, backend->Desktop()), &state.shown);
  state.keptAcrossSessions = backend->KeptAcrossSessions();
  state.choiceKeptAcrossSessions = backend->ChoiceKeptAcrossSessions();
  state.session = backend->Session();
  state.fingerprint = backend->ShownFingerprint();
  return state;
}

bool SpansMonitors(const DesktopEnvironment& env) {
  return ChooseWallpaperBackend(env)->SpansMonitors();
}

WallpaperResult SetMonitorWallpapers(const std::vector<MonitorFile>& pictures,
                                     const std::string& spannedFile,
                                     const DesktopEnvironment& env) {
  const auto backend = ChooseWallpaperBackend(env);
  WallpaperResult result;
  result.backend = std::string(DesktopName(backend->Desktop()));
  const bool spans = backend->SpansMonitors();
  // `pictures` must not be empty even when the desktop spans, although only `spannedFile` is then
  // used.
  if (pictures.empty() || (spans && spannedFile.empty())) {
    result.reason =
        spans ? "no picture of the whole desktop (larger than a picture may be)" : "no pictures";
    return result;
  }
  // What the desktop is handed: the spanned picture, or one per monitor.
  std::vector<std::filesystem::path> sources;
  if (spans) {
    sources.emplace_back(spannedFile);
  } else {
    for (const MonitorFile& picture : pictures) sources.push_back(picture.file);
  }
  std::error_code ec;
  // Every source is checked before the first copy is made, so one missing picture leaves the
  // wallpaper and the copy folder untouched.
  for (std::filesystem::path& source : sources) {
    source = std::filesystem::absolute(source, ec);
    if (ec || !std::filesystem::is_regular_file(source, ec)) {
      result.reason = "the picture file does not exist: " + source.string();
      result.problem = WallpaperProblem::PictureMissing;
      result.subject = source.string();
      return result;
    }
  }
  return ApplyFreshCopies(*backend, env, sources, [&](const auto& copies) {
    if (spans) return backend->ApplySpanned(copies.front());
    std::vector<MonitorFile> shown;
    // Copies come back in the order of `sources`, which here is that of `pictures`, so copies[1]
    // belongs to pictures[1].monitor.
    for (std::size_t i = 0; i < pictures.size(); ++i)
      shown.push_back({pictures[i].monitor, copies[i]});
    return backend->ApplyPerMonitor(shown);
  });
}

bool OpenPreview(const std::string& fileName) {
  if (fileName.empty()) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) return false;
  const std::filesystem::path absolute = std::filesystem::absolute(fileName, ec);
  if (ec) return false;
  return OpenUrl(FileUrl(absolute));
}

bool OpenWebPage(const std::string& url) {
  // Blanks and control characters have no place in an address; Qt's tolerant parser would
  // quietly encode them.
  if (url.empty()) return false;
  for (char c : url) {
    // Compared as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative and
    // be refused as control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  const QUrl address(QString::fromStdString(url), QUrl::TolerantMode);
  if (!address.isValid() || address.host().isEmpty()) return false;
  const QString scheme = address.scheme();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
  return OpenUrl(address);
}

// A snapshot: later changes to the process environment do not reach this object.
SystemDesktop::SystemDesktop() : env_(DesktopEnvironment::FromProcess()) {}

// A path is its bytes here, as the backends take it.
WallpaperResult SystemDesktop::SetWallpaper(const std::filesystem::path& file) {
  // The morvi:: is needed, since the member of the same name hides the free function.
  return morvi::SetWallpaper(file.native(), env_);
}

bool SystemDesktop::OpenPreview(const std::filesystem::path& file) {
  return morvi::OpenPreview(file.native());
}

bool SystemDesktop::SpansMonitors() { return morvi::SpansMonitors(env_); }

WallpaperResult SystemDesktop::SetMonitorWallpapers(const std::vector<MonitorFile>& pictures,
                                                    const std::filesystem::path& spannedFile) {
  return morvi::SetMonitorWallpapers(pictures, spannedFile.native(), env_);
}

}  // namespace morvi

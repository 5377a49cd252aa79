// Other X11 window managers: the root window's picture, through feh or xwallpaper.

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "files/read_file.h"
#include "output/monitor_query.h"
#include "output/root_picture.h"
#include "output/wallpaper_backends.h"

namespace morvi::wallpaper {
namespace {

// What xwallpaper reads (it has no BMP loader).
bool XwallpaperReads(const std::string& extension) {
  static constexpr std::string_view kKnown[] = {"png", "jpg", "jpeg", "xpm", "ff"};
  for (std::string_view known : kKnown)
    if (extension == known) return true;
  return false;
}

class X11Backend : public ToolBackend {
 public:
  using ToolBackend::ToolBackend;
  WallpaperDesktop Desktop() const override { return WallpaperDesktop::X11; }

  std::string CopyExtension(const std::string& pictureExtension) const override {
    if (Find("feh").empty() && !Find("xwallpaper").empty() && !XwallpaperReads(pictureExtension))
      return "png";
    return pictureExtension;
  }

  WallpaperResult Apply(const std::filesystem::path& file) const override {
    if (const auto feh = Find("feh"); !feh.empty()) {
      // feh also writes ~/.fehbg, which window managers run at login to restore it.
      const ProcessRun run = Run(feh, {"--bg-center", "--", file.string()});
      if (!run.Succeeded()) return Failed(DescribeFailure("feh", run));
      return Ok();
    }
    if (const auto xwallpaper = Find("xwallpaper"); !xwallpaper.empty()) {
      std::string extension = file.extension().string();
      if (!extension.empty()) extension.erase(0, 1);
      if (!XwallpaperReads(extension))
        return Failed(WallpaperProblem::FormatUnfit, "." + extension,
                      "xwallpaper cannot read ." + extension + " files");
      const ProcessRun run = Run(xwallpaper, {"--center", file.string()});
      if (!run.Succeeded()) return Failed(DescribeFailure("xwallpaper", run));
      return Ok();
    }
    return Failed(NotInstalled({"feh", "xwallpaper"}));
  }

  // feh gives its files to the Xinerama screens in their order; xwallpaper takes one per
  // output name.
  WallpaperResult ApplyPerMonitor(const std::vector<MonitorFile>& files) const override {
    if (files.size() == 1) return Apply(files.front().file);
    if (const auto feh = Find("feh"); !feh.empty()) {
      std::vector<std::string> args{"--bg-center", "--"};
      for (const std::filesystem::path& f : FehFiles(files)) args.push_back(f.string());
      const ProcessRun run = Run(feh, args);
      if (!run.Succeeded()) return Failed(DescribeFailure("feh", run));
      return Ok();
    }
    if (const auto xwallpaper = Find("xwallpaper"); !xwallpaper.empty()) {
      std::vector<std::string> args;
      for (const MonitorFile& f : files) {
        std::string extension = f.file.extension().string();
        if (!extension.empty()) extension.erase(0, 1);
        if (!XwallpaperReads(extension))
          return Failed(WallpaperProblem::FormatUnfit, "." + extension,
                        "xwallpaper cannot read ." + extension + " files");
        if (f.monitor.name.empty()) continue;
        args.insert(args.end(), {"--output", f.monitor.name, "--center", f.file.string()});
      }
      if (args.empty()) return Apply(files.front().file);
      const ProcessRun run = Run(xwallpaper, args);
      if (!run.Succeeded()) return Failed(DescribeFailure("xwallpaper", run));
      return Ok();
    }
    return Failed(NotInstalled({"feh", "xwallpaper"}));
  }

  // A root window without a picture property is a server that started without one (a new
  // login); feh's ~/.fehbg tells whose picture is shown, or is to be shown again once the
  // window manager has run it: a picture the user chose is theirs even before that.
  WallpaperOwner Owner(const std::filesystem::path& copies, std::string* shown) const override {
    const auto xprop = Find("xprop");
    if (xprop.empty() || env().Get("DISPLAY").empty()) return WallpaperOwner::Unknown;
    const ProcessRun root = Run(xprop, {"-root", "_XROOTPMAP_ID"});
    if (!root.Succeeded()) return WallpaperOwner::Unknown;
    const bool gone = root.out.find("_XROOTPMAP_ID(PIXMAP)") == std::string::npos;
    const std::vector<std::string> fehbg =
        Find("feh").empty() || env().Get("HOME").empty()
            ? std::vector<std::string>()
            : FehbgPictures(ReadWholeFile(std::filesystem::path(env().Get("HOME")) / ".fehbg"));
    if (fehbg.empty()) return gone ? WallpaperOwner::Gone : WallpaperOwner::Unknown;
    const WallpaperOwner owner = OwnerOfPictures(fehbg, copies, shown);
    return gone && owner != WallpaperOwner::User ? WallpaperOwner::Gone : owner;
  }

  // xwallpaper names no file anywhere, and the server may give its next picture the pixmap ID
  // of the last: only the pixels tell Morvi's from the user's.
  std::string ShownFingerprint() const override {
    if (!Find("feh").empty()) return {};
    return RootPictureFingerprint(env().Get("DISPLAY"));
  }

  // ~/.fehbg outlives the session: what it names is the user's choice at every login.
  bool ChoiceKeptAcrossSessions() const override { return !Find("feh").empty(); }

  // An X server forgets its root picture when it ends.
  bool KeptAcrossSessions() const override { return false; }

  std::string Session() const override {
    return env().Get("DISPLAY") + " " + env().Get("XDG_SESSION_ID");
  }

 private:
  // One file per Xinerama screen, in their order: XRandR's list of monitors, primary first,
  // mirrors included (a mirror left out would shift every later screen's picture by one).
  // Each screen gets the picture of its rectangle (else the primary's); without the list, or
  // when none of it matches, the files as given.
  std::vector<std::filesystem::path> FehFiles(const std::vector<MonitorFile>& files) const {
    MonitorLayout given;
    for (const MonitorFile& f : files) given.push_back(f.monitor);
    std::vector<std::filesystem::path> ordered;
    bool matched = false;
    for (const Monitor& screen : DesktopMonitors(env())) {
      const std::optional<std::size_t> at = FindMonitor(given, screen);
      matched = matched || at.has_value();
      ordered.push_back(files[at.value_or(0)].file);
    }
    if (!matched) {
      ordered.clear();
      for (const MonitorFile& f : files) ordered.push_back(f.file);
    }
    return ordered;
  }

  // The words of one line of a POSIX shell script: blanks part them; '...' keeps every byte,
  // "..." all but \ before $ ` " \, and \ the next byte. nullopt for an open quote.
  static std::optional<std::vector<std::string>> ShellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (quote == '\'') {
        if (c == '\'')
          quote = 0;
        else
          word += c;
      } else if (quote == '"') {
        if (c == '"')
          quote = 0;
        else if (c == '\\' && i + 1 < line.size() &&
                 std::string_view("$`\"\\").find(line[i + 1]) != std::string_view::npos)
          word += line[++i];
        else
          word += c;
      } else if (c == '\'' || c == '"') {
        quote = c;
        inWord = true;
      } else if (c == '\\' && i + 1 < line.size()) {
        word += line[++i];
        inWord = true;
      } else if (c == ' ' || c == '\t') {
        if (inWord) words.push_back(word);
        word.clear();
        inWord = false;
      } else {
        word += c;
        inWord = true;
      }
    }
    if (quote) return std::nullopt;
    if (inWord) words.push_back(word);
    return words;
  }

  // The pictures of the last "feh ..." line of ~/.fehbg: the words after the options, as
  // feh quotes them ("feh --no-fehbg --bg-center '/a/it'"'"'s.bmp' '/b.bmp'").
  static std::vector<std::string> FehbgPictures(const std::string& script) {
    std::vector<std::string> pictures;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
      const std::optional<std::vector<std::string>> words = ShellWords(line);
      if (!words || words->empty() || std::filesystem::path(words->front()).filename() != "feh")
        continue;
      pictures.clear();
      bool options = true;
      for (std::size_t i = 1; i < words->size(); ++i) {
        const std::string& word = (*words)[i];
        if (options && word == "--") {
          options = false;
          continue;
        }
        if (options && word.rfind("-", 0) == 0) continue;
        pictures.push_back(word);
      }
    }
    return pictures;
  }
};

}  // namespace

std::unique_ptr<WallpaperBackend> MakeX11Backend(const DesktopEnvironment& env) {
  return std::make_unique<X11Backend>(env);
}

bool HasX11Setter(const DesktopEnvironment& env) {
  const std::string path = env.Get("PATH");
  return !FindTool("feh", path).empty() || !FindTool("xwallpaper", path).empty();
}

}  // namespace morvi::wallpaper

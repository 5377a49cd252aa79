// GNOME and its family, Cinnamon and MATE: keys of a GSettings schema, set with gsettings.

#include <algorithm>
#include <set>
#include <sstream>

#include "output/wallpaper_backends.h"
#include "output/wallpaper_quoting.h"

namespace morvi::wallpaper {
namespace {

enum class Value { Centred, Uri, Path };

struct Key {
  const char* name;
  Value value;
  bool optional;  // set only where the schema has it (picture-uri-dark: GNOME 42 and later)
};

class GsettingsBackend : public ToolBackend {
 public:
  GsettingsBackend(const DesktopEnvironment& env, WallpaperDesktop desktop, std::string schema,
                   std::vector<Key> keys)
      : ToolBackend(env), desktop_(desktop), schema_(std::move(schema)), keys_(std::move(keys)) {}

  WallpaperDesktop Desktop() const override { return desktop_; }
  // A URI carries any bytes; a path is held as a GVariant string, which is UTF-8.
  bool NeedsUtf8Names() const override {
    return std::any_of(keys_.begin(), keys_.end(),
                       [](const Key& key) { return key.value == Value::Path; });
  }

  WallpaperResult Apply(const std::filesystem::path& file) const override {
    return Set(file, "centered");
  }
  // One picture for all monitors: several monitors get the desktop's bounding box.
  bool SpansMonitors() const override { return true; }
  WallpaperResult ApplySpanned(const std::filesystem::path& file) const override {
    return Set(file, "spanned");
  }

  WallpaperOwner Owner(const std::filesystem::path& copies, std::string* shown) const override {
    const auto gsettings = Find("gsettings");
    if (gsettings.empty()) return WallpaperOwner::Unknown;
    for (const Key& key : keys_) {
      if (key.value == Value::Centred || key.optional) continue;
      const ProcessRun get = Run(gsettings, {"get", schema_, key.name});
      const std::optional<std::string> text =
          get.Succeeded() ? ParseGVariantString(get.out) : std::nullopt;
      if (!text) return WallpaperOwner::Unknown;
      // No picture at all is a choice here too: these desktops keep what the user set.
      if (text->empty()) return WallpaperOwner::User;
      const std::string file = key.value == Value::Uri ? LocalFileOfUri(*text) : *text;
      if (file.empty()) {
        if (shown) *shown = *text;
        return WallpaperOwner::User;
      }
      return OwnerOfPictures({file}, copies, shown);
    }
    return WallpaperOwner::Unknown;
  }

 private:
  WallpaperResult Set(const std::filesystem::path& file, const std::string& option) const {
    const auto gsettings = Find("gsettings");
    if (gsettings.empty()) return Failed(NotInstalled({"gsettings"}));

    const ProcessRun list = Run(gsettings, {"list-keys", schema_});
    if (!list.Succeeded()) return Failed(DescribeFailure("gsettings list-keys " + schema_, list));
    std::set<std::string> present;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) present.insert(line);

    // The picture option first, so the desktop never shows the new picture zoomed.
    std::vector<std::pair<std::string, std::string>> written;  // key, text
    for (const Key& key : keys_) {
      if (!present.count(key.name)) {
        if (key.optional) continue;
        return Failed(WallpaperProblem::NotKept, schema_,
                      "the schema " + schema_ + " has no key " + key.name);
      }
      std::string text = option;
      if (key.value == Value::Uri) text = FileUri(file);
      if (key.value == Value::Path) text = file.string();
      written.emplace_back(key.name, text);
      const ProcessRun set = Run(gsettings, {"set", schema_, key.name, GVariantString(text)});
      const std::string what = std::string("gsettings set ") + schema_ + " " + key.name;
      if (!set.Succeeded()) return Failed(DescribeFailure(what, set));
      // gsettings exits 0 when the value went nowhere: the 'memory' backend, or dconf that
      // could not commit. Either may say so on stderr.
      if (set.err.find_first_not_of(" \t\r\n") != std::string::npos)
        return Failed(DescribeFailure(what, set));
    }
    // dconf's warning does not always come before gsettings exits: read every key back.
    for (const auto& [key, text] : written) {
      const ProcessRun get = Run(gsettings, {"get", schema_, key});
      if (!get.Succeeded())
        return Failed(DescribeFailure("gsettings get " + schema_ + " " + key, get));
      if (ParseGVariantString(get.out) != text)
        return Failed(
            WallpaperProblem::NotKept, schema_,
            "the settings store did not keep " + schema_ + " " + key + " (is dconf running?)");
    }
    return Ok();
  }

  WallpaperDesktop desktop_;
  std::string schema_;
  std::vector<Key> keys_;
};

}  // namespace

std::unique_ptr<WallpaperBackend> MakeGnomeBackend(const DesktopEnvironment& env) {
  return std::make_unique<GsettingsBackend>(
      env, WallpaperDesktop::Gnome, "org.gnome.desktop.background",
      std::vector<Key>{{"picture-options", Value::Centred, false},
                       {"picture-uri", Value::Uri, false},
                       {"picture-uri-dark", Value::Uri, true}});
}

std::unique_ptr<WallpaperBackend> MakeCinnamonBackend(const DesktopEnvironment& env) {
  return std::make_unique<GsettingsBackend>(
      env, WallpaperDesktop::Cinnamon, "org.cinnamon.desktop.background",
      std::vector<Key>{{"picture-options", Value::Centred, false},
                       {"picture-uri", Value::Uri, false}});
}

std::unique_ptr<WallpaperBackend> MakeMateBackend(const DesktopEnvironment& env) {
  return std::make_unique<GsettingsBackend>(
      env, WallpaperDesktop::Mate, "org.mate.background",
      std::vector<Key>{{"picture-options", Value::Centred, false},
                       {"picture-filename", Value::Path, false}});
}

}  // namespace morvi::wallpaper

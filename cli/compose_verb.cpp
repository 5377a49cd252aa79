// morvi-cli compose: one drop from the command line, through the same pipeline as the window.
// Defaults are the window's: the settings file for format, quality, keep-ratio and panel, the
// first listed style, the screen's size, the Documents folder and "morvi". Unlike a drop it
// never rewrites the settings file, neither the switches nor the "LastPicture" record that
// refresh works from: a scripted run should not change what the user's drops set.

#include <charconv>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "app/app_paths.h"
#include "app/drop_pipeline.h"
#include "app/local_environment.h"
#include "cli/cli_support.h"
#include "cli/verbs.h"
#include "text/ascii_case.h"

namespace morvi::cli {
namespace {

constexpr const char* kName = "morvi-cli compose";

struct ComposeOptions {
  std::string picture;
  std::optional<std::pair<std::string, std::string>> size;  // width and height texts
  std::optional<MonitorLayout> monitors;
  bool wallpaper = false;
  bool preview = false;
  std::optional<std::string> style;
  std::int16_t anchor = 0;
  std::optional<bool> keepRatio;
  std::optional<bool> fill;  // set by any of the three placements
  std::optional<int> panel;
  std::optional<std::int16_t> format;
  std::optional<int> quality;
  std::optional<std::chrono::year_month_day> month;
  std::optional<std::string> out;
};

std::optional<int> WholeNumber(const std::string& text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty() || value < low || value > high)
    return std::nullopt;
  return value;
}

// Parses the arguments; an error text when they are wrong.
std::optional<std::string> Parse(const Args& args, ComposeOptions& options) {
  bool optionsEnded = false;  // after "--": a picture whose name starts with '-'
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded) {
      if (!options.picture.empty()) return "give one picture; the second is: " + arg;
      options.picture = arg;
      continue;
    }
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      const std::size_t equals = arg.find('=');
      if (equals != std::string::npos) {
        inlineValue = arg.substr(equals + 1);
        arg.resize(equals);
      }
    }
    auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    auto flag = [&](bool& target) -> std::optional<std::string> {
      if (inlineValue) return arg + " takes no value";
      target = true;
      return std::nullopt;
    };
    std::optional<std::string> error;
    if (arg == "--wallpaper") {
      error = flag(options.wallpaper);
    } else if (arg == "--preview") {
      error = flag(options.preview);
    } else if (arg == "--keep-ratio" || arg == "--stretch" || arg == "--fill") {
      bool set = false;
      error = flag(set);
      const bool fill = arg == "--fill";
      const bool keep = arg != "--stretch";
      if (!error && options.fill && (*options.fill != fill || *options.keepRatio != keep))
        error = "--keep-ratio, --stretch and --fill exclude each other";
      options.keepRatio = keep;
      options.fill = fill;
    } else if (arg == "--monitors") {
      const std::optional<std::string> v = value();
      if (!v) return arg + " needs a value";
      MonitorListParse parsed = ParseMonitorList(*v);
      if (!parsed.error.empty()) return "--monitors: " + parsed.error;
      options.monitors = WithoutMirrors(std::move(parsed.monitors));
    } else if (arg == "--size" || arg == "--style" || arg == "--anchor" || arg == "--panel" ||
               arg == "--format" || arg == "--quality" || arg == "--month" || arg == "--out") {
      const std::optional<std::string> v = value();
      if (!v) return arg + " needs a value";
      if (arg == "--size") {
        const std::size_t x = LowerAscii(*v).find('x');
        if (x == std::string::npos) return "--size takes WIDTHxHEIGHT, for example 1920x1080";
        const std::string w = v->substr(0, x), h = v->substr(x + 1);
        if (ParseBoardSide(w).error != BoardSizeError::None ||
            ParseBoardSide(h).error != BoardSizeError::None)
          return "--size: each side a whole number from 1 to " + std::to_string(kMaxBoardSide) +
                 ": " + *v;
        options.size = std::make_pair(w, h);
      } else if (arg == "--style") {
        options.style = *v;
      } else if (arg == "--anchor") {
        const std::optional<int> n = WholeNumber(*v, 0, 3);
        if (!n) return "--anchor takes 0 (top-left) to 3 (bottom-right): " + *v;
        options.anchor = static_cast<std::int16_t>(*n);
      } else if (arg == "--panel") {
        options.panel = WholeNumber(*v, 0, 100);
        if (!options.panel) return "--panel takes a percentage from 0 to 100: " + *v;
      } else if (arg == "--format") {
        const std::string f = LowerAscii(*v);
        if (f == "bmp")
          options.format = 0;
        else if (f == "jpg" || f == "jpeg")
          options.format = 1;
        else if (f == "png")
          options.format = 2;
        else
          return "--format takes bmp, jpg or png: " + *v;
      } else if (arg == "--quality") {
        options.quality = WholeNumber(*v, 1, 100);
        if (!options.quality) return "--quality takes 1 to 100: " + *v;
      } else if (arg == "--month") {
        const std::optional<int> y =
            v->size() == 7 && (*v)[4] == '-' ? WholeNumber(v->substr(0, 4), 1, 9999) : std::nullopt;
        const std::optional<int> m = y ? WholeNumber(v->substr(5), 1, 12) : std::nullopt;
        if (!m) return "--month takes YYYY-MM, for example 2027-04: " + *v;
        options.month = std::chrono::year{*y} / std::chrono::month{static_cast<unsigned>(*m)} /
                        std::chrono::day{1};
      } else {
        // An empty base, or a folder ("DIR/"), would write a hidden ".bmp".
        if (v->empty() || v->back() == '/') return "--out needs a file name: " + *v;
        options.out = *v;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option: " + arg;
    } else if (options.picture.empty()) {
      options.picture = arg;
    } else {
      return "give one picture; the second is: " + arg;
    }
    if (error) return error;
  }
  if (options.picture.empty()) return "give the picture to compose (BMP or JPEG)";
  if (options.size && options.monitors) return "--size and --monitors exclude each other";
  return std::nullopt;
}

constexpr const char* kUsage =
    "Usage: morvi-cli compose PICTURE [--size WxH | --monitors WxH+X+Y[,WxH+X+Y...]]\n"
    "         [--wallpaper] [--preview] [--style FILE]\n"
    "         [--anchor 0-3] [--keep-ratio|--stretch|--fill] [--panel PERCENT]\n"
    "         [--format bmp|jpg|png] [--quality N] [--month YYYY-MM] [--out BASE]\n"
    "       morvi-cli compose [OPTIONS] -- PICTURE   (a name that starts with '-')\n"
    "\n"
    "--monitors makes one picture per monitor (the first is the primary, written as BASE, the\n"
    "others as BASE-2, BASE-3, ...). --wallpaper without --size or --monitors does so for the\n"
    "monitors found (morvi-cli monitors lists them). --fill covers the board with the picture,\n"
    "its ratio kept, cropped on the side away from the anchor.\n";

}  // namespace

int RunCompose(const Args& args, const AppLayout& layout) {
  ComposeOptions options;
  if (const std::optional<int> exit =
          HelpOrBadArguments(kName, kUsage, args, [&] { return Parse(args, options); }))
    return *exit;

  // Without a display it runs offscreen; with one, --preview can open the picture.
  CliDrop drop{kName, false, {}, {}};
  DropChoices& choices = drop.choices;
  choices.files = {options.picture};
  if (options.size) {
    choices.widthText = options.size->first;
    choices.heightText = options.size->second;
  } else if (options.monitors) {
    choices.widthText = std::to_string(options.monitors->front().width);
    choices.heightText = std::to_string(options.monitors->front().height);
    if (options.monitors->size() > 1) choices.monitors = *options.monitors;
  } else {
    drop.detectMonitors = options.wallpaper;
  }
  choices.keepRatio = options.keepRatio;
  choices.fill = options.fill;
  choices.drawPoint = options.anchor;
  choices.wallpaper = options.wallpaper;
  choices.preview = options.preview;
  if (options.style) {
    std::error_code ec;
    std::filesystem::path style = *options.style;
    if (!std::filesystem::is_regular_file(style, ec) && !style.has_parent_path())
      style = FindStyleFile(layout, *options.style);
    if (!std::filesystem::is_regular_file(style, ec)) {
      std::cerr << kName << ": no such style file: " << *options.style << '\n';
      return 1;
    }
    choices.styleFile = std::filesystem::absolute(style, ec).string();
  }
  choices.panelPercent = options.panel;
  choices.pictureType = options.format;
  if (options.quality) choices.quality = static_cast<std::int16_t>(*options.quality);
  drop.policy.saveSettings = false;
  drop.policy.recordLastPicture = false;
  drop.policy.recordWallpaper = false;
  if (options.out) {
    std::error_code ec;
    drop.policy.outputBase = std::filesystem::absolute(*options.out, ec).string();
  }

  const DropOutcome outcome = RunCliDrop(drop, layout, options.month.value_or(LocalToday()));
  if (outcome.status != DropStatus::Done) return 1;
  const bool wallpaperMissed = outcome.wallpaperAsked && !outcome.wallpaperSet;
  return wallpaperMissed || outcome.previewFailed ? 1 : 0;
}

}  // namespace morvi::cli

// morvi-cli compose: one drop from the command line, through the same pipeline as the window.
// Defaults are the window's: the settings file for format, quality, keep-ratio and panel, the
// first listed style, the screen's size, the Documents folder and "morvi". Unlike a drop it
// never rewrites the settings file, neither the switches nor the "LastPicture" record that
// refresh works from: a scripted run should not change what the user's drops set.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/app_paths.h"
#include "app/drop_pipeline.h"
#include "cli/cli_support.h"
#include "cli/option_table.h"
#include "cli/verbs.h"
#include "files/path_text.h"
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
  bool panelAuto = false;
  bool contrastReport = false;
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

using Error = std::optional<std::string>;

Error SetSize(ComposeOptions& o, const std::string& v) {
  const std::size_t x = LowerAscii(v).find('x');
  if (x == std::string::npos) return "--size takes WIDTHxHEIGHT, for example 1920x1080";
  const std::string w = v.substr(0, x), h = v.substr(x + 1);
  if (ParseBoardSide(w).error != BoardSizeError::None ||
      ParseBoardSide(h).error != BoardSizeError::None)
    return "--size: each side a whole number from 1 to " + std::to_string(kMaxBoardSide) + ": " + v;
  o.size = std::make_pair(w, h);
  return std::nullopt;
}

Error SetMonitors(ComposeOptions& o, const std::string& v) {
  MonitorListParse parsed = ParseMonitorList(v);
  if (!parsed.error.empty()) return "--monitors: " + parsed.error;
  o.monitors = WithoutMirrors(std::move(parsed.monitors));
  return std::nullopt;
}

// --keep-ratio, --stretch or --fill: one of the three.
Error SetPlacement(ComposeOptions& o, bool keep, bool fill) {
  if (o.fill && (*o.fill != fill || *o.keepRatio != keep))
    return "--keep-ratio, --stretch and --fill exclude each other";
  o.keepRatio = keep;
  o.fill = fill;
  return std::nullopt;
}

Error SetFormat(ComposeOptions& o, const std::string& v) {
  const std::string f = LowerAscii(v);
  if (f == "bmp")
    o.format = 0;
  else if (f == "jpg" || f == "jpeg")
    o.format = 1;
  else if (f == "png")
    o.format = 2;
  else
    return "--format takes bmp, jpg or png: " + v;
  return std::nullopt;
}

Error SetMonth(ComposeOptions& o, const std::string& v) {
  const std::optional<int> y =
      v.size() == 7 && v[4] == '-' ? WholeNumber(v.substr(0, 4), 1, 9999) : std::nullopt;
  const std::optional<int> m = y ? WholeNumber(v.substr(5), 1, 12) : std::nullopt;
  if (!m) return "--month takes YYYY-MM, for example 2027-04: " + v;
  o.month =
      std::chrono::year{*y} / std::chrono::month{static_cast<unsigned>(*m)} / std::chrono::day{1};
  return std::nullopt;
}

Error SetOut(ComposeOptions& o, const std::string& v) {
  // An empty base, or a folder ("DIR/"), would write a hidden ".bmp".
  if (v.empty() || v.back() == '/') return "--out needs a file name: " + v;
  o.out = v;
  return std::nullopt;
}

constexpr OptionRow<ComposeOptions> kOptions[] = {
    {{"--size", "WxH", "the picture's size in pixels, each side 1 to 16384"}, SetSize},
    {{"--monitors", "WxH+X+Y[@S][,WxH+X+Y[@S]...]",
      "one picture per monitor, the first the primary,\n"
      "each calendar at its scale S (1 when left out;\n"
      "morvi-cli monitors prints them in this form)"},
     SetMonitors},
    {{"--wallpaper", "", "set the picture as the wallpaper (BMP only)"},
     [](ComposeOptions& o, const std::string&) -> Error {
       o.wallpaper = true;
       return std::nullopt;
     }},
    {{"--preview", "", "open the picture with the desktop's viewer"},
     [](ComposeOptions& o, const std::string&) -> Error {
       o.preview = true;
       return std::nullopt;
     }},
    {{"--style", "FILE", "the style: a file, or a style file's name"},
     [](ComposeOptions& o, const std::string& v) -> Error {
       o.style = v;
       return std::nullopt;
     }},
    {{"--anchor", "0-3",
      "the corner the picture keeps: 0 top left, 1 top right,\n"
      "2 bottom left, 3 bottom right"},
     [](ComposeOptions& o, const std::string& v) -> Error {
       const std::optional<int> n = WholeNumber(v, 0, 3);
       if (!n) return "--anchor takes 0 (top-left) to 3 (bottom-right): " + v;
       o.anchor = static_cast<std::int16_t>(*n);
       return std::nullopt;
     }},
    {{"--keep-ratio", "", "keep the picture's aspect ratio"},
     [](ComposeOptions& o, const std::string&) { return SetPlacement(o, true, false); }},
    {{"--stretch", "", "stretch the picture over the whole board"},
     [](ComposeOptions& o, const std::string&) { return SetPlacement(o, false, false); }},
    {{"--fill", "",
      "cover the board, the ratio kept, cropped on the side\n"
      "away from the anchor"},
     [](ComposeOptions& o, const std::string&) { return SetPlacement(o, true, true); }},
    {{"--panel", "PERCENT|auto",
      "the strength of the panel under the calendar, 0 to 100;\n"
      "auto: each month's just strong enough for its texts\n"
      "to reach a contrast of 4.5:1"},
     [](ComposeOptions& o, const std::string& v) -> Error {
       o.panelAuto = LowerAscii(v) == "auto";
       o.panel = o.panelAuto ? std::optional<int>(0) : WholeNumber(v, 0, 100);
       if (!o.panel) return "--panel takes a percentage from 0 to 100, or auto: " + v;
       return std::nullopt;
     }},
    {{"--format", "bmp|jpg|png", "the file format"}, SetFormat},
    {{"--quality", "N",
      "1 to 100: the JPEG quality, or for PNG the effort\n"
      "(1-69 fast, 70-89 smaller, 90-100 smallest)"},
     [](ComposeOptions& o, const std::string& v) -> Error {
       o.quality = WholeNumber(v, 1, 100);
       if (!o.quality) return "--quality takes 1 to 100: " + v;
       return std::nullopt;
     }},
    {{"--month", "YYYY-MM", "draw this month as the current one"}, SetMonth},
    {{"--contrast-report", "",
      "after the picture's name, print every text's contrast\n"
      "against the pixels under it, and a summary"},
     [](ComposeOptions& o, const std::string&) -> Error {
       o.contrastReport = true;
       return std::nullopt;
     }},
    {{"--out", "BASE",
      "write BASE.bmp (.jpg, .png), relative to the working\n"
      "folder, instead of morvi in the Documents folder"},
     SetOut},
};

constexpr const char* kSynopsis =
    "PICTURE [OPTIONS]\n"
    "[OPTIONS] -- PICTURE   (a name that starts with '-')";

constexpr const char* kNotes =
    "Makes the calendar picture of PICTURE (BMP or JPEG) as a drop on the window would and\n"
    "prints the written file's name. --monitors makes one picture per monitor (the first is\n"
    "the primary, written as BASE, the others as BASE-2, BASE-3, ...). --wallpaper without\n"
    "--size or --monitors does so for the monitors found (morvi-cli monitors lists them).\n";

std::optional<std::string> CheckOperands(const std::vector<std::string>& operands,
                                         ComposeOptions& options) {
  if (operands.empty()) return "give the picture to compose (BMP or JPEG)";
  if (operands.size() > 1) return "give one picture; the second is: " + operands[1];
  if (options.size && options.monitors) return "--size and --monitors exclude each other";
  options.picture = operands.front();
  return std::nullopt;
}
// One line per text: its month (1 the first drawn), the text, its colour as #RRGGBB, the
// ratio nine in ten of the pixels under it reach, the most its colour allows on the panel's
// colour and its month's panel strength; then a summary line.
std::string ContrastReport(const std::vector<TextContrast>& contrast) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(2);
  out << "month\ttext\tcolour\tcontrast\tlimit\tpanel\n";
  int below = 0, limited = 0;
  std::map<std::size_t, int> panels;
  for (const TextContrast& c : contrast) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02X%02X%02X", c.color & 0xFF, (c.color >> 8) & 0xFF,
                  (c.color >> 16) & 0xFF);
    out << c.month + 1 << '\t' << c.text << '\t' << colour << '\t' << c.ratio << '\t'
        << std::min(c.limit, 21.0) << '\t' << c.panelPercent << "%\n";
    if (c.ratio < kReadableContrast) ++(c.limit < kReadableContrast ? limited : below);
    panels[c.month] = c.panelPercent;
  }
  double mean = 0;
  for (const auto& [month, percent] : panels) mean += percent;
  if (!panels.empty()) mean /= static_cast<double>(panels.size());
  out << "texts " << contrast.size() << ", below " << kReadableContrast << ":1 " << below
      << ", unreachable by their colour " << limited << ", mean panel " << mean << "%\n";
  return out.str();
}

}  // namespace

int RunCompose(const Args& args, const AppLayout& layout) {
  ComposeOptions options;
  if (const std::optional<int> exit =
          StartVerb<ComposeOptions>("compose", kSynopsis, kOptions, kNotes, args, options,
                                    [&](const std::vector<std::string>& operands) {
                                      return CheckOperands(operands, options);
                                    }))
    return *exit;

  // Without a display it runs offscreen; with one, --preview can open the picture.
  CliDrop drop{kName, false, {}, {}};
  DropChoices& choices = drop.choices;
  choices.files = {PathOfText(options.picture)};
  if (options.size) {
    choices.widthText = options.size->first;
    choices.heightText = options.size->second;
  } else if (options.monitors) {
    choices.widthText = std::to_string(options.monitors->front().width);
    choices.heightText = std::to_string(options.monitors->front().height);
    if (options.monitors->size() > 1) choices.monitors = *options.monitors;
    choices.scale = options.monitors->front().scale;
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
    std::filesystem::path style = PathOfText(*options.style);
    if (!std::filesystem::is_regular_file(style, ec) && !style.has_parent_path())
      style = FindStyleFile(layout, style);
    if (!std::filesystem::is_regular_file(style, ec)) {
      std::cerr << kName << ": no such style file: " << *options.style << '\n';
      return 1;
    }
    choices.styleFile = std::filesystem::absolute(style, ec);
  }
  if (options.panel) {
    choices.panelAuto = options.panelAuto;
    if (!options.panelAuto) choices.panelPercent = options.panel;
  }
  choices.measureContrast = options.contrastReport;
  choices.pictureType = options.format;
  if (options.quality) choices.quality = static_cast<std::int16_t>(*options.quality);
  drop.policy.saveSettings = false;
  drop.policy.recordLastPicture = false;
  drop.policy.recordWallpaper = false;
  if (options.out) {
    std::error_code ec;
    drop.policy.outputBase = std::filesystem::absolute(PathOfText(*options.out), ec);
  }

  const DropOutcome outcome = RunCliDrop(drop, layout, options.month.value_or(LocalToday()));
  if (outcome.status != DropStatus::Done) return 1;
  if (options.contrastReport) std::cout << ContrastReport(outcome.contrast);
  const bool wallpaperMissed = outcome.wallpaperAsked && !outcome.wallpaperSet;
  return wallpaperMissed || outcome.previewFailed ? 1 : 0;
}

}  // namespace morvi::cli

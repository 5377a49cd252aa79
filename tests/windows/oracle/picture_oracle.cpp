// The Linux side of the comparison with the Windows build (tests/windows/oracle/compare.sh).
//
//   picture_oracle pattern OUT.bmp W H
//       a generated test pattern: gradients, fine stripes and colour bars
//   picture_oracle texts DATA YYYY-MM LIST QT STYLE...
//       every font and text the calendar of each style draws on a 1920x1080 board in the
//       months of that year, one a line in LIST (what gdi_text_metrics.exe measures), and
//       the Qt renderer's extents in QT
//   picture_oracle metrics LIST QT GDI
//       both extents side by side; exit 1 beyond the tolerance
//   picture_oracle ground DATA STYLE WxH YYYY-MM PANEL PICTURE BOARD.raw DRAWS [keep|fill]
//       the drop's board before its texts and its calendar's draws, for GDI to draw on
//   picture_oracle compare DATA STYLE WxH YYYY-MM PANEL PICTURE LINUX.bmp WINDOWS.bmp
//                          INKS [keep|fill]
//       the two pictures of one drop (--keep-ratio, the default, or --fill; anchor 0): equal
//       outside the calendar's text rectangles; and each text's ink, drawn alone on the board
//       before the texts, here and by GDI (INKS, from gdi_text_metrics.exe inks)
//
// Exit 0 when everything agrees, 1 on a difference, 2 on bad arguments or unreadable files.

#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "compose/board.h"
#include "compose/calendar.h"
#include "compose/calendar_scale.h"
#include "compose/placement.h"
#include "compose/streamed_placement.h"
#include "geometry/placement_rect.h"
#include "holidays/holiday_table.h"
#include "pictures/picture.h"
#include "profiles/style.h"
#include "qt_text/qt_text_renderer.h"

namespace {

using namespace morvi;
namespace fs = std::filesystem;

// GDI's cell height for lfHeight > 0: Wine scales the face so that its ascent and descent
// add up to lfHeight, then rounds each to a whole pixel, so tmHeight may be one pixel off
// (lfHeight 19 gives 20, 23 gives 22, 24 gives 23 in IPAGothic); the renderer here keeps the
// cell exact.
constexpr double kHeightTolerancePx = 1;
// GDI makes up a bold the face lacks by emboldening, which widens each character's advance by
// one pixel; the renderer here strokes the outlines but keeps their advances. Expected
// widths carry that pixel; what is left is the rounding of whole-pixel advances.
constexpr double kBoldAdvancePx = 1;
constexpr double kWidthTolerancePx = 1;
// Proportional faces with lfWidth set are stretched to that average width by each side from
// its own idea of the face's average (GDI under Wine from the IPA face's tables, the renderer
// here from Qt's): widths differ by up to about an eighth, reported and held to this share.
constexpr double kProportionalTolerance = 0.15;

bool FixedPitch(const std::string& face) {
  return face == "ＭＳ ゴシック" || face == "MS Gothic" || face == "ＭＳ 明朝" ||
         face == "MS Mincho";
}

std::size_t Characters(const std::string& utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

int Usage() {
  std::cerr << "usage: picture_oracle pattern|texts|metrics|compare ... (see the source)\n";
  return 2;
}

std::optional<std::chrono::year_month_day> ParseMonth(const std::string& text) {
  int y = 0;
  unsigned m = 0;
  if (std::sscanf(text.c_str(), "%d-%u", &y, &m) != 2 || m < 1 || m > 12) return std::nullopt;
  return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{1};
}

bool ParseSize(const std::string& text, std::int32_t& w, std::int32_t& h) {
  return std::sscanf(text.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Smooth gradients (the resampler's ground), a band of one-pixel stripes (its sharpest case)
// and saturated bars, so that a placement off by a pixel or a channel shows everywhere.
int Pattern(const std::string& file, std::int32_t w, std::int32_t h) {
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
  std::string bmp = "BM";
  Put32(bmp, 54 + rowBytes * static_cast<std::uint32_t>(h));
  Put32(bmp, 0);
  Put32(bmp, 54);
  Put32(bmp, 40);
  Put32(bmp, static_cast<std::uint32_t>(w));
  Put32(bmp, static_cast<std::uint32_t>(h));
  Put16(bmp, 1);
  Put16(bmp, 24);
  for (int i = 0; i < 6; ++i) Put32(bmp, 0);
  for (std::int32_t y = h - 1; y >= 0; --y) {
    const std::size_t start = bmp.size();
    for (std::int32_t x = 0; x < w; ++x) {
      int r = 255 * x / std::max(w - 1, 1), g = 255 * y / std::max(h - 1, 1), b = (x + y) % 256;
      if (y * 8 / h == 3) r = g = b = ((x + y) & 1) ? 230 : 20;
      if (y * 8 / h == 6) {
        static constexpr int kBars[7] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                         0x00FFFF, 0xFF00FF, 0xFFFFFF};
        const int bar = kBars[x * 7 / w];
        r = bar >> 16, g = (bar >> 8) & 0xFF, b = bar & 0xFF;
      }
      bmp += static_cast<char>(b);
      bmp += static_cast<char>(g);
      bmp += static_cast<char>(r);
    }
    bmp.resize(start + rowBytes, '\0');
  }
  std::ofstream(file, std::ios::binary) << bmp;
  return 0;
}

struct Drop {
  Style style;
  CalendarLayout layout;
};

// What PreparedCalendar lays out for the drop: the style reloaded for `today`, at scale 1.
Drop LayOut(const fs::path& stylePath, const HolidayTable& holidays, std::int32_t w, std::int32_t h,
            std::chrono::year_month_day today, const std::string& panel) {
  Drop drop;
  drop.style.BoardWidth = w;
  drop.style.BoardHeight = h;
  drop.style.panelAuto = panel == "auto";
  drop.style.PanelPercent = static_cast<std::int16_t>(drop.style.panelAuto ? 0 : std::stoi(panel));
  LoadStyle(stylePath, drop.style, today);
  drop.layout = LayoutCalendar(ScaledStyle(drop.style, 1), holidays);
  return drop;
}

const char* KindName(int font) {
  static const char* kNames[3] = {"day numbers", "month titles", "weekday names"};
  return kNames[std::clamp(font, 0, 2)];
}

// One line: style, kind, lfHeight, lfWidth, lfWeight, lfItalic, face, text.
struct TextLine {
  std::string style;
  int kind = 0;
  LogFont font;
  std::string text;
};

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

std::vector<TextLine> ReadList(const std::string& file) {
  std::vector<TextLine> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = Split(line);
    if (f.size() != 8) continue;
    TextLine t;
    t.style = f[0];
    t.kind = std::stoi(f[1]);
    t.font.lfHeight = std::stoi(f[2]);
    t.font.lfWidth = std::stoi(f[3]);
    t.font.lfWeight = std::stoi(f[4]);
    t.font.lfItalic = f[5] == "1";
    t.font.faceName = f[6];
    t.text = f[7];
    lines.push_back(t);
  }
  return lines;
}

std::vector<TextExtent> ReadExtents(const std::string& file) {
  std::vector<TextExtent> extents;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = Split(line);
    if (f.size() == 2) extents.push_back({std::stod(f[0]), std::stod(f[1])});
  }
  return extents;
}

int Texts(int argc, char** argv) {
  if (argc < 7) return Usage();
  const fs::path data = argv[2];
  const auto given = ParseMonth(argv[3]);
  if (!given) return Usage();
  const HolidayTable holidays = LoadHolidays(data / "morvi.dat").table;
  std::ofstream list(argv[4]), qt(argv[5]);
  const QtTextRenderer renderer;
  for (int i = 6; i < argc; ++i) {
    const fs::path stylePath = data / argv[i];
    std::set<std::pair<int, std::string>> seen;
    // Every month of the year, so that every title is measured.
    for (unsigned month = 1; month <= 12; ++month) {
      const auto today = given->year() / std::chrono::month{month} / std::chrono::day{1};
      const Drop drop = LayOut(stylePath, holidays, 1920, 1080, today, "0");
      std::unique_ptr<TextFont> fonts[3];
      for (int k = 0; k < 3; ++k) fonts[k] = renderer.MakeFont(drop.layout.fonts[k]);
      for (const TextDraw& draw : drop.layout.draws) {
        const int kind = std::clamp(draw.font, 0, 2);
        if (!seen.insert({kind, draw.text}).second) continue;
        const LogFont& f = drop.layout.fonts[kind];
        list << argv[i] << '\t' << kind << '\t' << f.lfHeight << '\t' << f.lfWidth << '\t'
             << f.lfWeight << '\t' << (f.lfItalic ? 1 : 0) << '\t' << f.faceName << '\t'
             << draw.text << '\n';
        const TextExtent e = renderer.MeasureText(*fonts[kind], draw.text);
        qt << e.width << '\t' << e.height << '\n';
      }
    }
  }
  return 0;
}

int Metrics(int argc, char** argv) {
  if (argc != 5) return Usage();
  const std::vector<TextLine> list = ReadList(argv[2]);
  const std::vector<TextExtent> qt = ReadExtents(argv[3]), gdi = ReadExtents(argv[4]);
  if (list.empty() || qt.size() != list.size() || gdi.size() != list.size()) {
    std::cerr << "picture_oracle metrics: " << list.size() << " texts, " << qt.size()
              << " Qt extents, " << gdi.size() << " GDI extents\n";
    return 2;
  }
  struct Row {
    int texts = 0;
    double qtHeight = 0, gdiHeight = 0;
    double maxWidth = 0, sumWidth = 0, maxHeight = 0, maxResidue = 0;
    bool fixed = true;
    std::string worst;
  };
  std::map<std::tuple<std::string, int>, Row> rows;
  int failures = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const TextLine& t = list[i];
    const double dw = gdi[i].width - qt[i].width, dh = gdi[i].height - qt[i].height;
    const double bold = t.font.lfWeight > kFwNormal ? kBoldAdvancePx : 0;
    const double residue = dw - bold * static_cast<double>(Characters(t.text));
    Row& row = rows[{t.style, t.kind}];
    ++row.texts;
    row.qtHeight = qt[i].height;
    row.gdiHeight = gdi[i].height;
    row.fixed = FixedPitch(t.font.faceName);
    row.sumWidth += std::abs(dw);
    row.maxHeight = std::max(row.maxHeight, std::abs(dh));
    row.maxResidue = std::max(row.maxResidue, std::abs(residue));
    if (std::abs(dw) >= row.maxWidth) {
      row.maxWidth = std::abs(dw);
      row.worst = t.text;
    }
    const double widthTolerance =
        row.fixed ? kWidthTolerancePx
                  : std::max(kWidthTolerancePx, kProportionalTolerance * std::abs(qt[i].width));
    if (std::abs(dh) > kHeightTolerancePx || std::abs(residue) > widthTolerance) {
      ++failures;
      std::printf("BEYOND TOLERANCE %s %s \"%s\" (%s, lfHeight %d): Qt %.2fx%.2f, GDI %.0fx%.0f\n",
                  t.style.c_str(), KindName(t.kind), t.text.c_str(), t.font.faceName.c_str(),
                  t.font.lfHeight, qt[i].width, qt[i].height, gdi[i].width, gdi[i].height);
    }
  }
  std::printf("%-14s %-14s %3s %-12s %7s %7s %8s %9s %9s %8s  %s\n", "style", "texts", "n", "face",
              "Qt cell", "GDI", "max |dw|", "mean |dw|", "left over", "max |dh|", "widest");
  for (const auto& [key, row] : rows)
    std::printf("%-14s %-14s %3d %-12s %7.2f %7.0f %8.2f %9.2f %9.2f %8.2f  %s\n",
                std::get<0>(key).c_str(), KindName(std::get<1>(key)), row.texts,
                row.fixed ? "fixed" : "proportional", row.qtHeight, row.gdiHeight, row.maxWidth,
                row.sumWidth / row.texts, row.maxResidue, row.maxHeight, row.worst.c_str());
  std::printf(
      "metrics: %zu texts, %d beyond tolerance (cell height %.0f px; width, after GDI's "
      "%.0f px a character of bold, %.0f px, proportional faces %.0f%%)\n",
      list.size(), failures, kHeightTolerancePx, kBoldAdvancePx, kWidthTolerancePx,
      kProportionalTolerance * 100);
  return failures ? 1 : 0;
}

// Each draw alone on `ground` (restored after each): the box of the pixels it changed; empty
// (all 0) when none. Texts drawn over each other, a shadow or an outline, are told apart.
std::vector<PixelRect> InksAlone(const CalendarLayout& layout, const Rgb32Image& ground) {
  const QtTextRenderer renderer;
  std::unique_ptr<TextFont> fonts[3];
  for (int k = 0; k < 3; ++k) fonts[k] = renderer.MakeFont(layout.fonts[k]);
  for (const TextDraw& d : layout.draws)
    renderer.MeasureText(*fonts[std::clamp(d.font, 0, 2)], d.text);
  Rgb32Image image = ground.Copy();
  const std::int32_t w = image.Width(), h = image.Height();
  std::vector<PixelRect> inks;
  for (const TextDraw& d : layout.draws) {
    const std::int32_t y0 = std::clamp(d.rect.top, 0, h), y1 = std::clamp(d.rect.bottom, y0, h);
    const std::int32_t x0 = std::clamp(d.rect.left, 0, w), x1 = std::clamp(d.rect.right, x0, w);
    renderer.OpenBand(image.View(), y0, y1)
        ->Draw(*fonts[std::clamp(d.font, 0, 2)], d.color, d.text, d.rect, d.flags);
    PixelRect box{x1, y1, x0, y0};
    for (std::int32_t y = y0; y < y1; ++y) {
      for (std::int32_t x = x0; x < x1; ++x)
        if (image.Row(y)[x] != ground.Row(y)[x])
          box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                 std::max(box.bottom, y + 1)};
      std::copy(ground.Row(y), ground.Row(y) + w, image.Row(y));
    }
    inks.push_back(box.right <= box.left ? PixelRect{} : box);
  }
  return inks;
}

std::vector<PixelRect> ReadInks(const std::string& file) {
  std::vector<PixelRect> inks;
  std::ifstream in(file);
  for (PixelRect r; in >> r.left >> r.top >> r.right >> r.bottom;) inks.push_back(r);
  return inks;
}

bool Empty(const PixelRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The picture placed on `board` as the drop places it: with the ratio kept through the
// streamed placement, filled through the whole picture.
PictureLoadResult Place(const std::string& picture, std::int32_t w, std::int32_t h, bool fill,
                        Board& board) {
  bool boardShort = false;
  if (!fill) {
    PictureLoadResult placed = LoadPictureOnto(picture, w, h, true, 0, board, w, h, boardShort);
    if (boardShort) placed.ok = false;
    return placed;
  }
  PictureLoadResult loaded = LoadPicture(picture, w, h, false);
  if (!loaded.ok) return loaded;
  if (!board.ResizeUnfilled(w, h)) loaded.ok = false;
  if (loaded.ok) PlacePicture(board, loaded.picture, PictureFit::Fill, 0);
  return loaded;
}

// The drop's layout and its board before the texts, as the drop makes it: the picture
// placed (`fit` "keep" or "fill"), the panel tinted and today's mark filled (a calendar
// without a renderer draws no text). False, with the reason on stderr, when that cannot be
// made.
bool Ground(const fs::path& data, const std::string& styleName, const std::string& size,
            const std::string& month, const std::string& panel, const std::string& picture,
            const std::string& fit, Drop& drop, Board& ground) {
  std::int32_t w = 0, h = 0;
  const auto today = ParseMonth(month);
  if (!ParseSize(size, w, h) || !today || (fit != "keep" && fit != "fill")) return false;
  const fs::path stylePath = data / styleName;
  const HolidayTable holidays = LoadHolidays(data / "morvi.dat").table;
  drop = LayOut(stylePath, holidays, w, h, *today, panel);
  const PictureLoadResult placed = Place(picture, w, h, fit == "fill", ground);
  if (!placed.ok) {
    std::cerr << "picture_oracle: cannot place " << picture << ": " << placed.reason << '\n';
    return false;
  }
  drop.style.picture = PlacementRect(w, h, placed.picture.Width, placed.picture.Height,
                                     fit == "fill" ? PictureFit::Fill : PictureFit::KeepRatio, 0);
  if (PictureBand(drop.style)) {
    std::cerr << "picture_oracle: a board whose calendar goes into the picture's band is not "
                 "compared\n";
    return false;
  }
  PreparedCalendar(nullptr, stylePath, drop.style, holidays, *today).DrawOn(ground);
  return true;
}

// A board as "w h" (two little-endian 32-bit numbers) and its rows of blue, green, red, 0xFF,
// top-down: what gdi_text_metrics.exe reads.
bool WriteRaw(const std::string& file, const Rgb32ConstView& v) {
  std::ofstream out(file, std::ios::binary);
  const std::int32_t size[2] = {v.width, v.height};
  out.write(reinterpret_cast<const char*>(size), sizeof size);
  for (std::int32_t y = 0; y < v.height; ++y)
    out.write(reinterpret_cast<const char*>(v.Row(y)), static_cast<std::streamsize>(v.width) * 4);
  return static_cast<bool>(out);
}

// The board before the texts and every draw of the drop's calendar, for GDI to draw on:
// first its three fonts,
// "font<TAB>kind<TAB>lfHeight<TAB>lfWidth<TAB>lfWeight<TAB>lfItalic<TAB>face", then
// "draw<TAB>kind<TAB>colour<TAB>flags<TAB>left<TAB>top<TAB>right<TAB>bottom<TAB>text".
int GroundVerb(int argc, char** argv) {
  if (argc != 10 && argc != 11) return Usage();
  Drop drop;
  Board ground;
  if (!Ground(argv[2], argv[3], argv[4], argv[5], argv[6], argv[7], argc > 10 ? argv[10] : "keep",
              drop, ground))
    return 2;
  if (!WriteRaw(argv[8], ground.Image().View())) return 2;
  std::ofstream draws(argv[9], std::ios::binary);
  for (int k = 0; k < 3; ++k) {
    const LogFont& f = drop.layout.fonts[k];
    draws << "font\t" << k << '\t' << f.lfHeight << '\t' << f.lfWidth << '\t' << f.lfWeight << '\t'
          << (f.lfItalic ? 1 : 0) << '\t' << f.faceName << '\n';
  }
  for (const TextDraw& d : drop.layout.draws)
    draws << "draw\t" << std::clamp(d.font, 0, 2) << '\t' << d.color << '\t' << d.flags << '\t'
          << d.rect.left << '\t' << d.rect.top << '\t' << d.rect.right << '\t' << d.rect.bottom
          << '\t' << d.text << '\n';
  return draws ? 0 : 2;
}

// A picture the pipeline wrote.
Rgb32Image ReadPicture(const std::string& file, std::int32_t w, std::int32_t h) {
  PictureLoadResult loaded = LoadPicture(file, w, h);
  return loaded.ok ? std::move(loaded.picture.image) : Rgb32Image();
}

struct PixelCounts {
  long outsideDiffer = 0, linuxOutside = 0, windowsOutside = 0, inside = 0, insideDiffer = 0;
  int linuxMissing = 0, windowsMissing = 0;  // MissingTexts
  bool Fails() const { return outsideDiffer || linuxOutside || windowsOutside; }
};

// Outside every text rectangle the two pictures, and the board before the texts, must be one.
PixelCounts CountPixels(const CalendarLayout& layout, const Rgb32ConstView& onLinux,
                        const Rgb32ConstView& onWindows, const Rgb32ConstView& before) {
  const std::int32_t w = before.width, h = before.height;
  const auto at = [w](std::int32_t x, std::int32_t y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
  };
  std::vector<std::uint8_t> inText(at(0, h));
  for (const TextDraw& draw : layout.draws)
    for (std::int32_t y = std::max(draw.rect.top, 0); y < std::min(draw.rect.bottom, h); ++y)
      for (std::int32_t x = std::max(draw.rect.left, 0); x < std::min(draw.rect.right, w); ++x)
        inText[at(x, y)] = 1;
  PixelCounts n;
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      const std::uint32_t l = onLinux.Row(y)[x], win = onWindows.Row(y)[x], b = before.Row(y)[x];
      if (inText[at(x, y)]) {
        ++n.inside;
        n.insideDiffer += l != win;
        continue;
      }
      n.outsideDiffer += l != win;
      n.linuxOutside += l != b;
      n.windowsOutside += win != b;
    }
  return n;
}

struct InkKind {
  int texts = 0, onlyOne = 0, same = 0, outside = 0;
  int maxEdge[4] = {0, 0, 0, 0};  // left, top, right, bottom: |Windows - Linux|
  long sumEdge = 0;
};

bool Within(const PixelRect& ink, const PixelRect& rect) {
  return ink.left >= rect.left && ink.top >= rect.top && ink.right <= rect.right &&
         ink.bottom <= rect.bottom;
}

// The two inks of each text, by the kind of text.
std::array<InkKind, 3> CompareInks(const CalendarLayout& layout,
                                   const std::vector<PixelRect>& linuxInks,
                                   const std::vector<PixelRect>& windowsInks) {
  std::array<InkKind, 3> kinds;
  for (std::size_t i = 0; i < layout.draws.size(); ++i) {
    const TextDraw& draw = layout.draws[i];
    const PixelRect &a = linuxInks[i], &b = windowsInks[i];
    InkKind& k = kinds[static_cast<std::size_t>(std::clamp(draw.font, 0, 2))];
    if (Empty(a) && Empty(b)) continue;  // off the board, or blank
    ++k.texts;
    k.outside += (!Empty(a) && !Within(a, draw.rect)) + (!Empty(b) && !Within(b, draw.rect));
    if (Empty(a) != Empty(b)) {
      ++k.onlyOne;
      continue;
    }
    const int d[4] = {std::abs(b.left - a.left), std::abs(b.top - a.top),
                      std::abs(b.right - a.right), std::abs(b.bottom - a.bottom)};
    for (int e = 0; e < 4; ++e) {
      k.maxEdge[e] = std::max(k.maxEdge[e], d[e]);
      k.sumEdge += d[e];
    }
    k.same += d[0] + d[1] + d[2] + d[3] == 0;
  }
  return kinds;
}

// The texts that ink the board alone but leave no trace in the whole picture: drawn by neither
// platform's drop, or wholly covered by the texts drawn after them.
int MissingTexts(const std::vector<PixelRect>& inks, const Rgb32ConstView& picture,
                 const Rgb32ConstView& ground) {
  int missing = 0;
  for (const PixelRect& ink : inks) {
    bool seen = Empty(ink);
    for (std::int32_t y = ink.top; y < ink.bottom && !seen; ++y)
      for (std::int32_t x = ink.left; x < ink.right && !seen; ++x)
        seen = picture.Row(y)[x] != ground.Row(y)[x];
    missing += !seen;
  }
  return missing;
}

// The figures of one drop; true when it passes.
bool Report(const std::string& label, std::size_t texts, const PixelCounts& n,
            const std::array<InkKind, 3>& kinds) {
  std::printf(
      "%s: %zu texts; outside their rectangles %ld px differ (Linux %ld, Windows %ld "
      "from the board before the texts); inside %ld of %ld px differ\n",
      label.c_str(), texts, n.outsideDiffer, n.linuxOutside, n.windowsOutside, n.insideDiffer,
      n.inside);
  int inked = 0, onlyOne = 0, outside = 0;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const InkKind& k = kinds[i];
    inked += k.texts;
    onlyOne += k.onlyOne;
    outside += k.outside;
    if (!k.texts) continue;
    const int both = k.texts - k.onlyOne;
    std::printf(
        "  %-14s %4d inked, %d on one side only; ink box edges |Windows - Linux| max "
        "L%d T%d R%d B%d px, mean %.2f px, %d boxes equal\n",
        KindName(static_cast<int>(i)), k.texts, k.onlyOne, k.maxEdge[0], k.maxEdge[1], k.maxEdge[2],
        k.maxEdge[3], both ? static_cast<double>(k.sumEdge) / (4.0 * both) : 0.0, k.same);
  }
  if (n.Fails())
    std::printf("%s: FAIL: pixels differ outside the text rectangles\n", label.c_str());
  if (!inked) std::printf("%s: FAIL: no text drew ink\n", label.c_str());
  if (n.linuxMissing || n.windowsMissing)
    std::printf("%s: FAIL: texts missing from the pictures: Linux %d, Windows %d\n", label.c_str(),
                n.linuxMissing, n.windowsMissing);
  if (onlyOne) std::printf("%s: FAIL: %d texts inked on one side only\n", label.c_str(), onlyOne);
  if (outside)
    std::printf("%s: FAIL: %d inks reach out of their rectangles\n", label.c_str(), outside);
  return !n.Fails() && inked && !onlyOne && !outside && !n.linuxMissing && !n.windowsMissing;
}

int Compare(int argc, char** argv) {
  if (argc != 11 && argc != 12) return Usage();
  const std::string label =
      fs::path(argv[7]).filename().string() + " " + argv[3] + " " + argv[4] + " panel " + argv[6];
  Drop drop;
  Board ground;
  if (!Ground(argv[2], argv[3], argv[4], argv[5], argv[6], argv[7], argc > 11 ? argv[11] : "keep",
              drop, ground))
    return 2;
  Rgb32Image pictures[2];
  for (int i = 0; i < 2; ++i) {
    pictures[i] = ReadPicture(argv[8 + i], ground.Width(), ground.Height());
    if (pictures[i].Width() != ground.Width() || pictures[i].Height() != ground.Height()) {
      std::cerr << "picture_oracle: " << argv[8 + i] << " is not a " << argv[4] << " picture\n";
      return 2;
    }
  }
  PixelCounts counts =
      CountPixels(drop.layout, pictures[0].View(), pictures[1].View(), ground.Image().View());
  // Each text's ink, drawn alone on the board before the texts, on both platforms.
  const std::vector<PixelRect> windowsInks = ReadInks(argv[10]);
  if (windowsInks.size() != drop.layout.draws.size()) {
    std::cerr << "picture_oracle: " << windowsInks.size() << " Windows ink boxes for "
              << drop.layout.draws.size() << " texts\n";
    return 2;
  }
  const std::vector<PixelRect> linuxInks = InksAlone(drop.layout, ground.Image());
  counts.linuxMissing = MissingTexts(linuxInks, pictures[0].View(), ground.Image().View());
  counts.windowsMissing = MissingTexts(windowsInks, pictures[1].View(), ground.Image().View());
  const std::array<InkKind, 3> kinds = CompareInks(drop.layout, linuxInks, windowsInks);
  return Report(label, drop.layout.draws.size(), counts, kinds) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string verb = argv[1];
  if (verb == "pattern") {
    std::int32_t w = 0, h = 0;
    if (argc != 5 || !ParseSize(std::string(argv[3]) + "x" + argv[4], w, h)) return Usage();
    return Pattern(argv[2], w, h);
  }
  if (verb == "metrics") return Metrics(argc, argv);
  if (verb == "compare") {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return Compare(argc, argv);
  }
  if (verb == "ground") return GroundVerb(argc, argv);
  if (verb == "texts") {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return Texts(argc, argv);
  }
  return Usage();
}

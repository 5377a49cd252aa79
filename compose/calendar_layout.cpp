#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compose/calendar.h"
#include "holidays/holiday_rules.h"
#include "text/text_encoding.h"

namespace morvi {
namespace {

using std::int64_t;
namespace chr = std::chrono;

// nearest(): halves to the even neighbour (default rounding mode). NaN gives 0, and the result
// is held to +-kCoordinateLimit so that a few of them add up exactly in int64 and in double.
int64_t Nearest(double v) {
  if (std::isnan(v)) return 0;
  const double limit = static_cast<double>(kCoordinateLimit);
  return static_cast<int64_t>(std::nearbyint(std::clamp(v, -limit, limit)));
}

double D(int64_t v) { return static_cast<double>(v); }

std::int32_t Clamp32(int64_t v) {
  return static_cast<std::int32_t>(std::clamp<int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                       std::numeric_limits<std::int32_t>::max()));
}

PixelRect Rect32(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return {Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom)};
}

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// One month of the block: its first day F, the grid start G (the Sunday on or before F) and
// its neighbours' first days, as day numbers (days since 1970-01-01).
struct MonthGrid {
  int year = 0;
  unsigned month = 0;
  int64_t first = 0, next = 0, previous = 0, start = 0;
  int rows = 0;  // shown rows, 5 or 6

  bool InMonth(int64_t d) const { return d >= first && d < next; }
  // Row r is shown when the Saturday ending its week or the Saturday before lies in the month.
  bool RowShown(int r) const { return InMonth(start + 7 * r + 6) || InMonth(start + 7 * r - 1); }
  int DayOfMonth(int64_t d) const {
    const int64_t base = d < first ? previous : (d < next ? first : next);
    return static_cast<int>(d - base) + 1;
  }
};

int64_t DayNumber(chr::year_month ym) { return chr::sys_days{ym / 1}.time_since_epoch().count(); }

chr::year_month_day DateOf(int64_t dayNumber) {
  return chr::year_month_day{chr::sys_days{chr::days{dayNumber}}};
}

// The month `offset` months after the base month, or nothing when its year is out of range.
std::optional<MonthGrid> GridOf(const Style& style, int64_t offset) {
  const int64_t index = int64_t{style.Year} * 12 + (int64_t{style.Month} - 1) + offset;
  const int64_t y = FloorDiv(index, 12);
  if (y < kMinCalendarYear || y > kMaxCalendarYear) return std::nullopt;
  MonthGrid g;
  g.year = static_cast<int>(y);
  g.month = static_cast<unsigned>(index - y * 12 + 1);
  const chr::year_month ym{chr::year{g.year}, chr::month{g.month}};
  g.first = DayNumber(ym);
  g.next = DayNumber(ym + chr::months{1});
  g.previous = DayNumber(ym - chr::months{1});
  g.start = g.first - chr::weekday{chr::sys_days{chr::days{g.first}}}.c_encoding();
  for (int r = 0; r < 6; ++r) {
    if (g.RowShown(r)) g.rows = r + 1;
  }
  return g;
}

// Cuts a UTF-8 face name to what the 32-byte LOGFONT field holds in CP932 before its NUL,
// on a character boundary. A character without a CP932 form counts as the one byte ("?")
// that the ANSI conversion would make of it.
std::string FitFaceName(const std::string& name) {
  constexpr std::size_t kMaxBytes = 31;
  if (auto whole = Utf8ToCp932(name); whole && whole->size() <= kMaxBytes) return name;
  std::size_t used = 0, pos = 0;
  while (pos < name.size()) {
    const auto lead = static_cast<unsigned char>(name[pos]);
    std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    len = std::min(len, name.size() - pos);
    const auto encoded = Utf8ToCp932(std::string_view(name).substr(pos, len));
    const std::size_t bytes = encoded ? encoded->size() : 1;
    if (used + bytes > kMaxBytes) break;
    used += bytes;
    pos += len;
  }
  return name.substr(0, pos);
}

}  // namespace

LogFont MakeLogFont(const FontSpec& fontSpec) {
  LogFont font;
  font.lfHeight = Clamp32(Nearest(fontSpec.Size));
  font.lfWidth = Clamp32(Nearest(static_cast<double>(fontSpec.Size) / 2));
  font.lfWeight = fontSpec.Bold ? kFwCalendarBold : kFwNormal;
  font.lfItalic = fontSpec.Italic;
  font.faceName = FitFaceName(fontSpec.Name);
  return font;
}

// Integer products of two style numbers (6 x SpaceDayWidth, (rows - 1) x SpaceDayHeight) are
// formed in int64, where they cannot overflow; the rest is evaluated in double, left to right
// as the formulas are written, and rounded once with Nearest.
CalendarLayout LayoutCalendar(const Style& style, const HolidayTable& holidays) {
  CalendarLayout out;
  out.fonts = {MakeLogFont(style.Fonts[0]), MakeLogFont(style.Fonts[1])};
  out.panel = style.PanelPercent > 0;

  const double s = style.Fonts[0].Size;
  const double t = style.Fonts[1].Size;
  const int64_t dayWidth = style.SpaceDayWidth;
  const int64_t dayHeight = style.SpaceDayHeight;
  const double titleBand = t + style.SpaceTitleHeight;
  const int64_t boardWidth = style.BoardWidth;
  const int64_t boardHeight = style.BoardHeight;

  const int64_t from = style.SpanFrom;
  const int64_t to = style.SpanTo;
  const int64_t count = to < from ? 0 : std::min(to - from + 1, kMaxSpanMonths);

  // Sizing pass. The month gap follows every month, the last one included. rowsOf keeps
  // rows(F) for the drawing pass, 0 for a month left out (at most 64 KiB).
  std::vector<std::uint8_t> rowsOf(static_cast<std::size_t>(count));
  int64_t width = 0, height = 0;
  int maxRows = 0;
  for (int64_t i = 0; i < count; ++i) {
    const auto g = GridOf(style, from + i);
    if (!g) continue;
    const int rows = g->rows;
    rowsOf[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(rows);
    if (!style.Direction) {
      width = Nearest(D(width) + 6 * (s + D(dayWidth)) + s + style.SpaceMonthWidth);
    } else {
      height = Nearest(D(height) + s * rows + D((rows - 1) * dayHeight) + titleBand +
                       style.SpaceMonthHeight);
    }
    maxRows = std::max(maxRows, rows);
  }
  if (!style.Direction) {
    height = Nearest(s * maxRows + D(dayHeight * (maxRows - 1)) + t + style.SpaceTitleHeight);
  } else {
    width = Nearest(7 * s + D(6 * dayWidth));
  }

  // Margins.
  int64_t inner = 0;
  if (style.Decoration == 1) {
    width += 1;
    height += 1;
  } else if (style.Decoration == 2) {
    width += 2;
    height += 2;
    inner = 1;
  }
  width += 2 * int64_t{style.SpaceWidth};
  height += 2 * int64_t{style.SpaceHeight};

  // Placement: negative starts put the block against the far edge, -999 centres it
  // (division truncating toward zero).
  int64_t top = style.StartTop >= 0 ? style.StartTop : boardHeight - height - 1;
  int64_t left = style.StartLeft >= 0 ? style.StartLeft : boardWidth - width - 1;
  if (style.StartLeft == -999) left = (boardWidth - width) / 2;
  if (style.StartTop == -999) top = (boardHeight - height) / 2;
  out.left = Clamp32(left);
  out.top = Clamp32(top);
  out.width = Clamp32(width);
  out.height = Clamp32(height);

  // Drawing pass.
  int64_t x = left + inner + style.SpaceWidth;
  int64_t y = top + inner + style.SpaceHeight;
  int64_t drawnMonths = 0;
  int dx[9]{}, dy[9]{};
  int offsets = 0;
  if (style.Decoration == 1) {
    dx[0] = dy[0] = 1;
    offsets = 1;
  } else if (style.Decoration == 2) {
    for (int i = -1; i <= 1; ++i) {
      for (int j = -1; j <= 1; ++j) {
        dx[offsets] = i;
        dy[offsets] = j;
        ++offsets;
      }
    }
  }
  const auto cellLeft = [&](int c, int shift) {
    return Nearest(D(x) + c * (s + D(dayWidth)) + shift);
  };
  const auto cellTop = [&](int64_t y0, int r, int shift) {
    return Nearest(D(y0) + r * (s + D(dayHeight)) + shift);
  };
  const auto cellRight = [&](int64_t cl) { return Nearest(D(cl) + s + 2); };
  const auto cellBottom = [&](int64_t ct) { return Nearest(D(ct) + s - 1); };

  for (int64_t i = 0; i < count; ++i) {
    const int rows = rowsOf[static_cast<std::size_t>(i)];
    if (rows == 0) continue;
    const int64_t titleRight = Nearest(D(x) + 6 * (s + D(dayWidth)) + s);
    const int64_t y0 = Nearest(D(y) + t + style.SpaceTitleHeight);

    // A month wholly off the board gets no draws. Its extent is bounded by the title and the
    // first and last cells of its first and last rows (cell positions are monotonic in r and c),
    // widened by the decoration offset and a pixel of rounding.
    bool draw = false;
    if (drawnMonths < kMaxDrawnMonths) {
      const int64_t l0 = cellLeft(0, 0), l6 = cellLeft(6, 0);
      const int64_t t0 = cellTop(y0, 0, 0), tn = cellTop(y0, rows - 1, 0);
      const int64_t minX = std::min({x, l0, l6}) - 2;
      const int64_t maxX = std::max({titleRight, cellRight(l0), cellRight(l6)}) + 2;
      const int64_t minY = std::min({y, t0, tn}) - 2;
      const int64_t maxY = std::max({y0, cellBottom(t0), cellBottom(tn)}) + 2;
      draw = maxX > 0 && minX < boardWidth && maxY > 0 && minY < boardHeight;
    }
    std::optional<MonthGrid> g;
    if (draw) {
      ++drawnMonths;
      g = GridOf(style, from + i);
      out.draws.push_back({std::to_string(g->year) + "/" + std::to_string(g->month),
                           Rect32(x, y, titleRight, y0), style.TitleColor, 1,
                           kDtSingleLine | kDtVCenter | kDtCenter});
    }

    const auto cellInside = [&](int64_t cl, int64_t ct) {
      return !(cl < 0 || cellRight(cl) - 2 > boardWidth || ct < 0 || cellBottom(ct) > boardHeight);
    };
    if (draw) {
      for (int r = 0; r < 6; ++r) {
        if (!g->RowShown(r)) continue;
        for (int c = 0; c < 7; ++c) {
          const int64_t d = g->start + 7 * r + c;
          std::int32_t fore = style.DayColor[c], back = style.DayBackColor[c];
          if (!g->InMonth(d)) {
            fore = style.ScopeoutColor;
            back = style.ScopeoutBackColor;
          } else if (std::string name; IsHoliday(holidays, DateOf(d), name)) {
            fore = style.HolidayColor;
            back = style.HolidayBackColor;
          }
          const std::string text = std::to_string(g->DayOfMonth(d));
          for (int k = 0; k < offsets; ++k) {
            const int64_t l = cellLeft(c, dx[k]), tp = cellTop(y0, r, dy[k]);
            out.draws.push_back(
                {text, Rect32(l, tp, cellRight(l), cellBottom(tp)), back, 0, kDtCenter});
          }
          const int64_t cl = cellLeft(c, 0), ct = cellTop(y0, r, 0);
          out.draws.push_back(
              {text, Rect32(cl, ct, cellRight(cl), cellBottom(ct)), fore, 0, kDtCenter});
          if (!cellInside(cl, ct)) out.cellsInside = false;
        }
      }
    } else if (out.cellsInside) {
      // The shown rows are 0 .. rows - 1, and left, right, top and bottom are monotonic in
      // r and c, so the first and last cells of the first and last rows decide for all.
      for (const int r : {0, rows - 1}) {
        for (const int c : {0, 6}) {
          if (!cellInside(cellLeft(c, 0), cellTop(y0, r, 0))) out.cellsInside = false;
        }
      }
    }

    // rows(F) is what the cell loop leaves in rows (last shown row + 1).
    if (!style.Direction) {
      x = Nearest(D(x) + 6 * (s + D(dayWidth)) + s + style.SpaceMonthWidth);
    } else {
      y = Nearest(D(y) + s * rows + D((rows - 1) * dayHeight) + t + style.SpaceTitleHeight +
                  style.SpaceMonthHeight);
    }
  }
  return out;
}

}  // namespace morvi

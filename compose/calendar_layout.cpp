#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compose/calendar.h"
#include "compose/calendar_scale.h"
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

double AsDouble(int64_t v) { return static_cast<double>(v); }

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

// One month of the block: its first day, the grid's start (the Sunday on or before the first
// day) and its neighbours' first days, as day numbers (days since 1970-01-01).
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
  const int64_t year = FloorDiv(index, 12);
  if (year < kMinCalendarYear || year > kMaxCalendarYear) return std::nullopt;
  MonthGrid grid;
  grid.year = static_cast<int>(year);
  grid.month = static_cast<unsigned>(index - year * 12 + 1);
  const chr::year_month month{chr::year{grid.year}, chr::month{grid.month}};
  grid.first = DayNumber(month);
  grid.next = DayNumber(month + chr::months{1});
  grid.previous = DayNumber(month - chr::months{1});
  grid.start = grid.first - chr::weekday{chr::sys_days{chr::days{grid.first}}}.c_encoding();
  for (int r = 0; r < 6; ++r) {
    if (grid.RowShown(r)) grid.rows = r + 1;
  }
  return grid;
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

namespace {

// The arithmetic of the day cells, shared by the passes. Integer products of two style numbers
// (6 x SpaceDayWidth, (rows - 1) x SpaceDayHeight) are formed in int64, where they cannot
// overflow; the rest is evaluated in double, left to right as the formulas are written, and
// rounded once with Nearest.
struct CellGrid {
  double daySize = 0;     // the day font's size: the side of a day cell, px
  int64_t gapAcross = 0;  // SpaceDayWidth: between two cells of a row
  int64_t gapDown = 0;    // SpaceDayHeight: between two rows
  double titleBand = 0;   // the title font's size plus SpaceTitleHeight
  double headerBand = 0;  // the weekday row: its font's size plus SpaceHeaderHeight, or none
  int64_t pixel = 1;      // Style::pixel: the board px of each fixed one-pixel gap

  // The right edge of a week's seven cells that start at `left`.
  double WeekRight(double left) const {
    return left + 6 * (daySize + AsDouble(gapAcross)) + daySize;
  }
  // Below `rows` rows of cells that start at `top`.
  double RowsBottom(double top, int rows) const {
    return top + daySize * rows + AsDouble((rows - 1) * gapDown);
  }
  // Below a month of `rows` rows that starts at `top`: its title band and its rows. The one
  // height of a month, so that the block's size and the months' places round alike.
  double MonthBottom(double top, int rows) const {
    return RowsBottom(top, rows) + (titleBand + headerBand);
  }
  // The bottom of a month's title band, and the top of its first row of cells.
  int64_t TitleBottom(int64_t monthTop) const { return Nearest(AsDouble(monthTop) + titleBand); }
  int64_t RowsTop(int64_t monthTop) const {
    return Nearest(AsDouble(monthTop) + (titleBand + headerBand));
  }
  int64_t CellLeft(int64_t monthLeft, int column, int shift) const {
    return Nearest(AsDouble(monthLeft) + column * (daySize + AsDouble(gapAcross)) + shift);
  }
  int64_t CellTop(int64_t rowsTop, int row, int shift) const {
    return Nearest(AsDouble(rowsTop) + row * (daySize + AsDouble(gapDown)) + shift);
  }
  // DrawText's rectangle of a cell: two pixels wider and one shorter than the font.
  int64_t CellRight(int64_t cellLeft) const {
    return Nearest(AsDouble(cellLeft) + daySize + AsDouble(2 * pixel));
  }
  int64_t CellBottom(int64_t cellTop) const {
    return Nearest(AsDouble(cellTop) + daySize - AsDouble(pixel));
  }
};

// The months of the block, as offsets from the base month, and the rows each one shows
// (0 for a month whose year is out of range: it takes no room and gets no draws).
struct MonthRun {
  int64_t first = 0;               // SpanFrom
  std::vector<std::uint8_t> rows;  // one per month, at most kMaxSpanMonths (64 KiB)
};

MonthRun ListMonths(const Style& style) {
  const int64_t from = style.SpanFrom;
  const int64_t to = style.SpanTo;
  const int64_t count = to < from ? 0 : std::min(to - from + 1, kMaxSpanMonths);
  MonthRun months{from, std::vector<std::uint8_t>(static_cast<std::size_t>(count))};
  for (int64_t i = 0; i < count; ++i)
    if (const auto grid = GridOf(style, from + i))
      months.rows[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(grid->rows);
  return months;
}

struct BlockSize {
  int64_t width = 0, height = 0;
};

// Sizing pass: the months side by side (or stacked), each followed by the month gap, the last
// one included. Across the other way the block is as large as its largest month.
BlockSize SizeMonths(const Style& style, const CellGrid& grid, const MonthRun& months) {
  BlockSize size;
  int maxRows = 0;
  for (const std::uint8_t rows : months.rows) {
    if (rows == 0) continue;
    if (!style.Direction)
      size.width = Nearest(grid.WeekRight(AsDouble(size.width)) + style.SpaceMonthWidth);
    else
      size.height = Nearest(grid.MonthBottom(AsDouble(size.height), rows) + style.SpaceMonthHeight);
    maxRows = std::max<int>(maxRows, rows);
  }
  if (!style.Direction)
    size.height = Nearest(grid.MonthBottom(0, maxRows));
  else
    size.width = Nearest(7 * grid.daySize + AsDouble(6 * grid.gapAcross));
  return size;
}

// Margins: a shadow takes one pixel right and below, an outline one on every side; then the
// style's own margins. Gives how far the outline pushes the months in.
int64_t AddMargins(const Style& style, const CellGrid& grid, BlockSize& size) {
  int64_t outlineInset = 0;
  if (style.Decoration == 1) {
    size.width += grid.pixel;
    size.height += grid.pixel;
  } else if (style.Decoration == 2) {
    size.width += 2 * grid.pixel;
    size.height += 2 * grid.pixel;
    outlineInset = grid.pixel;
  }
  size.width += 2 * int64_t{style.SpaceWidth};
  size.height += 2 * int64_t{style.SpaceHeight};
  return outlineInset;
}

struct BlockOrigin {
  int64_t left = 0, top = 0;
};

// Placement: negative starts put the block against the far edge, a pixel clear of it, -999
// centres it (division truncating toward zero).
BlockOrigin PlaceBlock(const Style& style, const CellGrid& grid, const BlockSize& size) {
  const int64_t boardWidth = style.BoardWidth;
  const int64_t boardHeight = style.BoardHeight;
  BlockOrigin origin;
  origin.top = style.StartTop >= 0 ? style.StartTop : boardHeight - size.height - grid.pixel;
  origin.left = style.StartLeft >= 0 ? style.StartLeft : boardWidth - size.width - grid.pixel;
  if (style.StartLeft == -999) origin.left = (boardWidth - size.width) / 2;
  if (style.StartTop == -999) origin.top = (boardHeight - size.height) / 2;
  return origin;
}

// Where each day number is drawn in the background colour before the number itself: one pixel
// down-right for a shadow, the eight neighbours and the cell itself for an outline.
struct Offset {
  int x = 0, y = 0;
};
std::vector<Offset> DecorationOffsets(std::int16_t decoration, int pixel) {
  if (decoration == 1) return {{pixel, pixel}};
  std::vector<Offset> offsets;
  if (decoration == 2)
    for (int x = -1; x <= 1; ++x)
      for (int y = -1; y <= 1; ++y) offsets.push_back({x * pixel, y * pixel});
  return offsets;
}

// Drawing pass: walks the months from the block's first cell on, adding the draws of the months
// that can be seen and putting every month through the edge test.
class MonthDrawer {
 public:
  MonthDrawer(const Style& style, const HolidayTable& holidays, const CellGrid& grid,
              CalendarLayout& out)
      : style_(style),
        holidays_(holidays),
        grid_(grid),
        out_(out),
        offsets_(DecorationOffsets(style.Decoration, static_cast<int>(grid.pixel))) {}

  void Draw(const MonthRun& months, int64_t left, int64_t top) {
    monthLeft_ = left;
    monthTop_ = top;
    for (std::size_t i = 0; i < months.rows.size(); ++i) {
      const int rows = months.rows[i];
      if (rows == 0) continue;
      DrawMonth(months.first + static_cast<int64_t>(i), rows);
      NextMonth(rows);
    }
  }

 private:
  void DrawMonth(int64_t offset, int rows) {
    const int64_t titleRight = Nearest(grid_.WeekRight(AsDouble(monthLeft_)));
    const int64_t rowsTop = grid_.RowsTop(monthTop_);
    const bool seen = drawnMonths_ < kMaxDrawnMonths && OnBoard(rows, titleRight, rowsTop);
    if (!seen) {
      if (out_.cellsInside) TestCornerCells(rows, rowsTop);
      return;
    }
    ++drawnMonths_;
    const MonthGrid month = *GridOf(style_, offset);
    MonthArea& area = out_.months.emplace_back();
    area.rect = Rect32(monthLeft_, monthTop_, monthLeft_, monthTop_);  // the start, for now
    area.texts.push_back(out_.draws.size());
    const int64_t titleBottom = grid_.TitleBottom(monthTop_);
    out_.draws.push_back({std::to_string(month.year) + "/" + std::to_string(month.month),
                          Rect32(monthLeft_, monthTop_, titleRight, titleBottom), style_.TitleColor,
                          1, kDtSingleLine | kDtVCenter | kDtCenter});
    if (style_.Header) {
      for (int column = 0; column < 7; ++column) DrawWeekday(column, titleBottom, rowsTop);
    }
    for (int row = 0; row < 6; ++row) {
      if (!month.RowShown(row)) continue;
      for (int column = 0; column < 7; ++column) DrawDay(month, row, column, rowsTop);
    }
  }

  // Whether any of the month can be on the board. Its extent is bounded by the title and the
  // first and last cells of its first and last rows (cell positions are monotonic in row and
  // column), widened by the decoration offset and a pixel of rounding.
  bool OnBoard(int rows, int64_t titleRight, int64_t rowsTop) const {
    const int64_t firstLeft = grid_.CellLeft(monthLeft_, 0, 0);
    const int64_t lastLeft = grid_.CellLeft(monthLeft_, 6, 0);
    const int64_t firstTop = grid_.CellTop(rowsTop, 0, 0);
    const int64_t lastTop = grid_.CellTop(rowsTop, rows - 1, 0);
    const int64_t margin = grid_.pixel + 1;
    const int64_t minX = std::min({monthLeft_, firstLeft, lastLeft}) - margin;
    const int64_t maxX =
        std::max({titleRight, grid_.CellRight(firstLeft), grid_.CellRight(lastLeft)}) + margin;
    const int64_t minY = std::min({monthTop_, firstTop, lastTop}) - margin;
    const int64_t maxY =
        std::max({rowsTop, grid_.CellBottom(firstTop), grid_.CellBottom(lastTop)}) + margin;
    return maxX > 0 && minX < style_.BoardWidth && maxY > 0 && minY < style_.BoardHeight;
  }

  // A weekday's name over its column, in the weekday's colours and decoration, centred in the
  // cell's width and the header band.
  void DrawWeekday(int column, int64_t top, int64_t bottom) {
    static constexpr const char* kNames[] = {"日", "月", "火", "水", "木", "金", "土"};
    for (const Offset& offset : offsets_) {
      const int64_t left = grid_.CellLeft(monthLeft_, column, offset.x);
      out_.draws.push_back(
          {kNames[column], Rect32(left, top + offset.y, grid_.CellRight(left), bottom + offset.y),
           style_.DayBackColor[column], 2, kDtSingleLine | kDtVCenter | kDtCenter});
    }
    const int64_t left = grid_.CellLeft(monthLeft_, column, 0);
    out_.months.back().texts.push_back(out_.draws.size());
    out_.draws.push_back({kNames[column], Rect32(left, top, grid_.CellRight(left), bottom),
                          style_.DayColor[column], 2, kDtSingleLine | kDtVCenter | kDtCenter});
  }

  void DrawDay(const MonthGrid& month, int row, int column, int64_t rowsTop) {
    const int64_t day = month.start + 7 * row + column;
    std::int32_t fore = style_.DayColor[column], back = style_.DayBackColor[column];
    if (!month.InMonth(day)) {
      fore = style_.ScopeoutColor;
      back = style_.ScopeoutBackColor;
    } else if (std::string name; IsHoliday(holidays_, DateOf(day), name)) {
      fore = style_.HolidayColor;
      back = style_.HolidayBackColor;
    }
    const std::string text = std::to_string(month.DayOfMonth(day));
    if (month.InMonth(day) && IsToday(day)) MarkToday(column, row, rowsTop);
    for (const Offset& offset : offsets_) {
      const int64_t left = grid_.CellLeft(monthLeft_, column, offset.x);
      const int64_t top = grid_.CellTop(rowsTop, row, offset.y);
      out_.draws.push_back({text, Rect32(left, top, grid_.CellRight(left), grid_.CellBottom(top)),
                            back, 0, kDtCenter});
    }
    const int64_t left = grid_.CellLeft(monthLeft_, column, 0);
    const int64_t top = grid_.CellTop(rowsTop, row, 0);
    out_.months.back().texts.push_back(out_.draws.size());
    out_.draws.push_back({text, Rect32(left, top, grid_.CellRight(left), grid_.CellBottom(top)),
                          fore, 0, kDtCenter});
    if (!CellInside(left, top)) out_.cellsInside = false;
  }

  bool IsToday(int64_t day) const {
    if (style_.TodayMark != 1 && style_.TodayMark != 2) return false;
    const chr::year_month_day today{chr::year{style_.Year},
                                    chr::month{static_cast<unsigned>(style_.Month)},
                                    chr::day{static_cast<unsigned>(style_.Day)}};
    return today.ok() && chr::sys_days{today}.time_since_epoch().count() == day;
  }

  // Today's cell, a pixel wider than its text's rectangle on every side: framed (the frame
  // about a fourteenth of the day size thick) or filled, under its number.
  void MarkToday(int column, int row, int64_t rowsTop) {
    const int64_t pixel = grid_.pixel;
    const int64_t left = grid_.CellLeft(monthLeft_, column, 0) - pixel;
    const int64_t top = grid_.CellTop(rowsTop, row, 0) - pixel;
    const int64_t right = grid_.CellRight(left + pixel) + pixel;
    const int64_t bottom = grid_.CellBottom(top + pixel) + pixel;
    const std::int32_t color = style_.TodayColor;
    if (style_.TodayMark == 2) {
      out_.fills.push_back({Rect32(left, top, right, bottom), color});
      return;
    }
    const int64_t t = std::max<int64_t>(pixel, Nearest(grid_.daySize / 14));
    out_.fills.push_back({Rect32(left, top, right, top + t), color});
    out_.fills.push_back({Rect32(left, bottom - t, right, bottom), color});
    out_.fills.push_back({Rect32(left, top + t, left + t, bottom - t), color});
    out_.fills.push_back({Rect32(right - t, top + t, right, bottom - t), color});
  }

  // The shown rows are 0 .. rows - 1, and left, right, top and bottom are monotonic in row and
  // column, so the first and last cells of the first and last rows decide for all.
  void TestCornerCells(int rows, int64_t rowsTop) {
    for (const int row : {0, rows - 1})
      for (const int column : {0, 6})
        if (!CellInside(grid_.CellLeft(monthLeft_, column, 0), grid_.CellTop(rowsTop, row, 0)))
          out_.cellsInside = false;
  }

  bool CellInside(int64_t left, int64_t top) const {
    return !(left < 0 || grid_.CellRight(left) - 2 * grid_.pixel > style_.BoardWidth || top < 0 ||
             grid_.CellBottom(top) > style_.BoardHeight);
  }

  // The next month starts after this one's shown rows and the month gap.
  void NextMonth(int rows) {
    if (!style_.Direction)
      monthLeft_ = Nearest(grid_.WeekRight(AsDouble(monthLeft_)) + style_.SpaceMonthWidth);
    else
      monthTop_ = Nearest(grid_.MonthBottom(AsDouble(monthTop_), rows) + style_.SpaceMonthHeight);
  }

  const Style& style_;
  const HolidayTable& holidays_;
  const CellGrid& grid_;
  CalendarLayout& out_;
  const std::vector<Offset> offsets_;
  int64_t monthLeft_ = 0, monthTop_ = 0;
  int64_t drawnMonths_ = 0;
};

// Each drawn month's share of the block: across it the whole block; along the months from
// where it starts to where the next one does, the first from the block's near edge and the
// last to its far edge.
void ShareTheBlock(bool stacked, CalendarLayout& out) {
  const std::int32_t right = Clamp32(int64_t{out.left} + out.width);
  const std::int32_t bottom = Clamp32(int64_t{out.top} + out.height);
  for (std::size_t i = 0; i < out.months.size(); ++i) {
    PixelRect& r = out.months[i].rect;
    const bool last = i + 1 == out.months.size();
    if (stacked) {
      r.top = i == 0 ? out.top : r.top;
      r.bottom = last ? bottom : out.months[i + 1].rect.top;
      r.left = out.left;
      r.right = right;
    } else {
      r.left = i == 0 ? out.left : r.left;
      r.right = last ? right : out.months[i + 1].rect.left;
      r.top = out.top;
      r.bottom = bottom;
    }
  }
}

}  // namespace

namespace {

// What the passes share: the fonts, the cells' arithmetic, the months and the block's size.
struct Measure {
  std::array<LogFont, 3> fonts;
  CellGrid grid;
  MonthRun months;
  BlockSize size;
  int64_t outlineInset = 0;
};

Measure MeasureBlock(const Style& style) {
  Measure m;
  // The weekday names are no larger than the day numbers, so that each fits its column.
  FontSpec header = style.HeaderFont;
  header.Size = std::min(header.Size, style.Fonts[0].Size);
  m.fonts = {MakeLogFont(style.Fonts[0]), MakeLogFont(style.Fonts[1]), MakeLogFont(header)};
  m.grid = CellGrid{style.Fonts[0].Size,
                    style.SpaceDayWidth,
                    style.SpaceDayHeight,
                    static_cast<double>(style.Fonts[1].Size) + style.SpaceTitleHeight,
                    style.Header ? static_cast<double>(header.Size) + style.SpaceHeaderHeight : 0,
                    std::clamp<int64_t>(style.pixel, 1, static_cast<int64_t>(kMaxMonitorScale))};
  m.months = ListMonths(style);
  m.size = SizeMonths(style, m.grid, m.months);
  m.outlineInset = AddMargins(style, m.grid, m.size);
  return m;
}

bool Fits(const BlockSize& size, const PixelRect& band) {
  return size.width <= band.right - band.left && size.height <= band.bottom - band.top;
}

// A calendar shrunk to fit its band by more than this is hard to read: it then goes where its
// style puts it, over the picture.
constexpr double kMinBandScale = 0.75;

struct Fitted {
  Style style;
  Measure measure;
};

// The style whose block fits `band`: the style itself, or its lengths shrunk by no more than
// kMinBandScale. Each length is rounded on its own, so the block of a shrunk style can be a
// few pixels larger than the factor says: the factor is then cut by what is left over.
std::optional<Fitted> StyleForBand(const Style& style, const Measure& measure,
                                   const PixelRect& band) {
  if (Fits(measure.size, band)) return Fitted{style, measure};
  const double width = band.right - band.left, height = band.bottom - band.top;
  double factor = 1;
  BlockSize shrunk = measure.size;
  for (int attempt = 0; attempt < 8; ++attempt) {
    factor *= std::min({1.0, width / AsDouble(std::max<int64_t>(shrunk.width, 1)),
                        height / AsDouble(std::max<int64_t>(shrunk.height, 1))});
    if (!(factor >= kMinBandScale)) return std::nullopt;
    Fitted candidate{ScaledLengths(style, factor), {}};
    candidate.measure = MeasureBlock(candidate.style);
    if (Fits(candidate.measure.size, band)) return candidate;
    shrunk = candidate.measure.size;
    factor *= 0.999;  // a block of the very band's size that rounds a pixel over it
  }
  return std::nullopt;
}

CalendarLayout LayoutBlock(const Style& style, const HolidayTable& holidays, const Measure& m,
                           const BlockOrigin& origin) {
  CalendarLayout out;
  out.fonts = m.fonts;
  out.panel = style.PanelPercent > 0;
  out.left = Clamp32(origin.left);
  out.top = Clamp32(origin.top);
  out.width = Clamp32(m.size.width);
  out.height = Clamp32(m.size.height);
  MonthDrawer(style, holidays, m.grid, out)
      .Draw(m.months, origin.left + m.outlineInset + style.SpaceWidth,
            origin.top + m.outlineInset + style.SpaceHeight);
  ShareTheBlock(style.Direction, out);
  return out;
}

}  // namespace

std::optional<PixelRect> PictureBand(const Style& style) {
  const std::int32_t width = style.BoardWidth, height = style.BoardHeight;
  const PixelRect& p = style.picture;
  if (width < 1 || height <= width || p.right <= p.left || p.bottom <= p.top) return std::nullopt;
  const std::int32_t left = std::clamp(p.left, 0, width), right = std::clamp(p.right, 0, width);
  const std::int32_t top = std::clamp(p.top, 0, height), bottom = std::clamp(p.bottom, 0, height);
  std::optional<PixelRect> band;
  int64_t largest = 0;
  for (const PixelRect& strip :
       {PixelRect{0, 0, width, top}, PixelRect{0, bottom, width, height},
        PixelRect{0, 0, left, height}, PixelRect{right, 0, width, height}}) {
    const int64_t area = int64_t{strip.right - strip.left} * (strip.bottom - strip.top);
    if (area > largest) {
      largest = area;
      band = strip;
    }
  }
  return band;
}

CalendarLayout LayoutCalendar(const Style& style, const HolidayTable& holidays) {
  const Measure m = MeasureBlock(style);
  // On a portrait board the block is centred in the band the picture leaves black, so that it
  // covers nothing of the picture; where it cannot fit, the style places it as on any board.
  if (const std::optional<PixelRect> band = PictureBand(style)) {
    if (const std::optional<Fitted> fitted = StyleForBand(style, m, *band)) {
      const BlockSize& size = fitted->measure.size;
      const BlockOrigin centred{band->left + (band->right - band->left - size.width) / 2,
                                band->top + (band->bottom - band->top - size.height) / 2};
      return LayoutBlock(fitted->style, holidays, fitted->measure, centred);
    }
  }
  return LayoutBlock(style, holidays, m, PlaceBlock(style, m.grid, m.size));
}

}  // namespace morvi

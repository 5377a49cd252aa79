#include <QGuiApplication>
#include <algorithm>
#include <cstdint>

#include "compose/backing_panel.h"
#include "compose/calendar.h"
#include "compose/gdi_text.h"

namespace morvi {
namespace {

// BlendBackingPanel over the part of the block that lies on the board, which tints the same
// pixels as the whole block would but never walks a block of 65536 months pixel by pixel;
// the part off the board is reported here.
bool PanelUnderBlock(Board& board, const Style& style, const CalendarLayout& layout) {
  const std::int64_t left = layout.left, top = layout.top;
  const std::int64_t right = left + layout.width, bottom = top + layout.height;
  if (layout.width <= 0 || layout.height <= 0) {
    return BlendBackingPanel(board, style, layout.left, layout.top, layout.width, layout.height);
  }
  const bool onBoard =
      left >= 0 && top >= 0 && right <= style.BoardWidth && bottom <= style.BoardHeight;
  const std::int64_t l = std::clamp<std::int64_t>(left, 0, std::max(style.BoardWidth, 0));
  const std::int64_t t = std::clamp<std::int64_t>(top, 0, std::max(style.BoardHeight, 0));
  const std::int64_t r =
      std::clamp<std::int64_t>(right, l, std::max<std::int64_t>(l, style.BoardWidth));
  const std::int64_t b =
      std::clamp<std::int64_t>(bottom, t, std::max<std::int64_t>(t, style.BoardHeight));
  const bool blended =
      BlendBackingPanel(board, style, static_cast<std::int32_t>(l), static_cast<std::int32_t>(t),
                        static_cast<std::int32_t>(r - l), static_cast<std::int32_t>(b - t));
  return blended && onBoard;
}

}  // namespace

bool DrawCalendar(Board& board, const std::filesystem::path& stylePath, Style& style,
                  const HolidayTable& holidays, std::chrono::year_month_day today) {
  LoadStyle(stylePath, style, today);
  const CalendarLayout layout = LayoutCalendar(style, holidays);

  bool result = true;
  if (layout.panel && !PanelUnderBlock(board, style, layout)) result = false;

  if (!qGuiApp) return false;  // fonts need a QGuiApplication
  const GdiFont fonts[2] = {GdiFont(layout.fonts[0]), GdiFont(layout.fonts[1])};
  GdiDeviceContext dc(board.Image());
  for (const TextDraw& draw : layout.draws) {
    dc.SetTextColor(draw.color);
    dc.SelectFont(&fonts[draw.font == 1 ? 1 : 0]);
    dc.DrawText(draw.text, draw.rect, draw.flags);
  }
  return result && layout.cellsInside;
}

}  // namespace morvi

#include <QGuiApplication>

#include "compose/backing_panel.h"
#include "compose/calendar.h"
#include "compose/gdi_text.h"

namespace morvi {

bool DrawCalendar(Board& board, const std::filesystem::path& stylePath, Style& style,
                  const HolidayTable& holidays, std::chrono::year_month_day today) {
  LoadStyle(stylePath, style, today);
  const CalendarLayout layout = LayoutCalendar(style, holidays);

  bool result = layout.cellsInside;
  // BlendBackingPanel walks only the part of the block that lies on the board.
  if (layout.panel &&
      !BlendBackingPanel(board, style, layout.left, layout.top, layout.width, layout.height)) {
    result = false;
  }

  if (!qGuiApp) return false;  // fonts need a QGuiApplication
  const GdiFont fonts[2] = {GdiFont(layout.fonts[0]), GdiFont(layout.fonts[1])};
  GdiDeviceContext dc(board.Image());
  for (const TextDraw& draw : layout.draws) {
    dc.SetTextColor(draw.color);
    dc.SelectFont(&fonts[draw.font == 1 ? 1 : 0]);
    dc.DrawText(draw.text, draw.rect, draw.flags);
  }
  return result;
}

}  // namespace morvi

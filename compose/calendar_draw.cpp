#include <QGuiApplication>

#include "compose/backing_panel.h"
#include "compose/calendar.h"
#include "compose/gdi_text.h"

namespace morvi {

struct PreparedCalendar::Fonts {
  GdiFont fonts[2];
};

PreparedCalendar::PreparedCalendar(const std::filesystem::path& stylePath, Style& style,
                                   const HolidayTable& holidays,
                                   std::chrono::year_month_day today) {
  LoadStyle(stylePath, style, today);
  style_ = style;
  layout_ = LayoutCalendar(style, holidays);
  if (!qGuiApp) return;  // fonts need a QGuiApplication
  fonts_ = std::make_unique<Fonts>(Fonts{{GdiFont(layout_.fonts[0]), GdiFont(layout_.fonts[1])}});
  for (const TextDraw& draw : layout_.draws)
    fonts_->fonts[draw.font == 1 ? 1 : 0].OutlineOf(QString::fromStdString(draw.text));
}

PreparedCalendar::~PreparedCalendar() = default;
PreparedCalendar::PreparedCalendar(PreparedCalendar&&) noexcept = default;
PreparedCalendar& PreparedCalendar::operator=(PreparedCalendar&&) noexcept = default;

bool PreparedCalendar::DrawOn(Board& board) const {
  bool result = layout_.cellsInside;
  // BlendBackingPanel walks only the part of the block that lies on the board.
  if (layout_.panel &&
      !BlendBackingPanel(board, style_, layout_.left, layout_.top, layout_.width, layout_.height)) {
    result = false;
  }
  if (!fonts_) return false;
  GdiDeviceContext dc(board.Image());
  for (const TextDraw& draw : layout_.draws) {
    dc.SetTextColor(draw.color);
    dc.SelectFont(&fonts_->fonts[draw.font == 1 ? 1 : 0]);
    dc.DrawText(draw.text, draw.rect, draw.flags);
  }
  return result;
}

bool DrawCalendar(Board& board, const std::filesystem::path& stylePath, Style& style,
                  const HolidayTable& holidays, std::chrono::year_month_day today) {
  return PreparedCalendar(stylePath, style, holidays, today).DrawOn(board);
}

}  // namespace morvi

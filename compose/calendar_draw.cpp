#include <QGuiApplication>
#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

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

bool PreparedCalendar::DrawOn(Board& board, unsigned threads) const {
  bool result = layout_.cellsInside;
  // BlendBackingPanel walks only the part of the block that lies on the board.
  if (layout_.panel &&
      !BlendBackingPanel(board, style_, layout_.left, layout_.top, layout_.width, layout_.height)) {
    result = false;
  }
  if (!fonts_) return false;
  QImage& image = board.Image();
  if (image.isNull() || layout_.draws.empty()) return result;
  std::int64_t top = image.height(), bottom = 0;
  for (const TextDraw& draw : layout_.draws) {
    top = std::min<std::int64_t>(top, draw.rect.top);
    bottom = std::max<std::int64_t>(bottom, draw.rect.bottom);
  }
  top = std::max<std::int64_t>(top, 0);
  bottom = std::min<std::int64_t>(bottom, image.height());
  if (top >= bottom) return result;
  // Filling the outlines takes about 10 ms for a calendar of three months: bands of at least
  // 24 rows go to threads of their own, each drawing every text that reaches into its rows.
  const auto rows = static_cast<std::int32_t>(bottom - top);
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  threads = std::clamp<unsigned>(threads, 1, static_cast<unsigned>(std::max(1, rows / 24)));
  uchar* bits = image.bits();
  auto drawBand = [&](unsigned t) {
    QImage view(bits, image.width(), image.height(), image.bytesPerLine(), image.format());
    const auto y0 = static_cast<std::int32_t>(top + std::int64_t{rows} * t / threads);
    const auto y1 = static_cast<std::int32_t>(top + std::int64_t{rows} * (t + 1) / threads);
    GdiDeviceContext dc(view, y0, y1);
    for (const TextDraw& draw : layout_.draws) {
      dc.SetTextColor(draw.color);
      dc.SelectFont(&fonts_->fonts[draw.font == 1 ? 1 : 0]);
      dc.DrawText(draw.text, draw.rect, draw.flags);
    }
  };
  std::vector<std::thread> workers;
  unsigned t = 1;
  for (; t < threads; ++t) {
    try {
      workers.emplace_back(drawBand, t);
    } catch (const std::system_error&) {
      break;  // the bands without a thread are drawn here
    }
  }
  drawBand(0);
  for (unsigned rest = t; rest < threads; ++rest) drawBand(rest);
  for (std::thread& worker : workers) worker.join();
  return result;
}

bool DrawCalendar(Board& board, const std::filesystem::path& stylePath, Style& style,
                  const HolidayTable& holidays, std::chrono::year_month_day today) {
  return PreparedCalendar(stylePath, style, holidays, today).DrawOn(board);
}

}  // namespace morvi

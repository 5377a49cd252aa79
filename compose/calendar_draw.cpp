#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "compose/backing_panel.h"
#include "compose/calendar.h"
#include "compose/calendar_scale.h"
#include "compose/panel_contrast.h"
#include "compose/text_renderer.h"
#include "threads/row_bands.h"
#include "threads/usable_cpus.h"

namespace morvi {

namespace {

std::size_t FontIndex(const TextDraw& draw) {
  return draw.font == 1 || draw.font == 2 ? static_cast<std::size_t>(draw.font) : 0;
}

// The fills under the texts, clipped to the board.
void Fill(const Rgb32View& board, const std::vector<FillDraw>& fills) {
  for (const FillDraw& f : fills) {
    const std::uint32_t colour = 0xFF000000u | (f.color & 0xFF) << 16 |
                                 ((f.color >> 8) & 0xFF) << 8 | ((f.color >> 16) & 0xFF);
    const int x0 = std::max(f.rect.left, 0), x1 = std::min(f.rect.right, board.width);
    const int y0 = std::max(f.rect.top, 0), y1 = std::min(f.rect.bottom, board.height);
    for (int y = y0; y < y1; ++y)
      std::fill(board.Row(y) + std::min(x0, x1), board.Row(y) + x1, colour);
  }
}

}  // namespace

struct PreparedCalendar::Fonts {
  std::unique_ptr<TextFont> fonts[3];
};

PreparedCalendar::PreparedCalendar(const TextRenderer* text, const std::filesystem::path& stylePath,
                                   Style& style, const HolidayTable& holidays,
                                   std::chrono::year_month_day today, double scale)
    : text_(text) {
  LoadStyle(stylePath, style, today);
  style_ = ScaledStyle(style, scale);
  layout_ = LayoutCalendar(style_, holidays);
  if (!text_) return;
  fonts_ = std::make_unique<Fonts>();
  for (std::size_t i = 0; i < layout_.fonts.size(); ++i)
    fonts_->fonts[i] = text_->MakeFont(layout_.fonts[i]);
  for (const TextDraw& draw : layout_.draws)
    text_->MeasureText(*fonts_->fonts[FontIndex(draw)], draw.text);
}

PreparedCalendar::~PreparedCalendar() = default;
PreparedCalendar::PreparedCalendar(PreparedCalendar&&) noexcept = default;
PreparedCalendar& PreparedCalendar::operator=(PreparedCalendar&&) noexcept = default;

bool PreparedCalendar::DrawOn(Board& board, unsigned threads,
                              std::vector<TextContrast>* contrast) const {
  bool result = layout_.cellsInside;
  // BlendBackingPanel walks only the part of the block that lies on the board.
  std::vector<std::int16_t> percents;
  if (style_.panelAuto) {
    // Each month's share of the block at its own strength; the shares tile the block, so the
    // edge test is the block's (made by a panel of no strength where no month is drawn).
    percents = AutomaticPanelPercents(board.Image().View(), layout_, style_.BackColor);
    Style share = style_;
    for (std::size_t m = 0; m < layout_.months.size(); ++m) {
      const PixelRect& r = layout_.months[m].rect;
      share.PanelPercent = percents[m];
      if (!BlendBackingPanel(board, share, r.left, r.top, r.right - r.left, r.bottom - r.top))
        result = false;
    }
    share.PanelPercent = 0;
    if (layout_.months.empty() &&
        !BlendBackingPanel(board, share, layout_.left, layout_.top, layout_.width, layout_.height))
      result = false;
  } else if (layout_.panel) {
    percents.assign(layout_.months.size(), style_.PanelPercent);
    if (!BlendBackingPanel(board, style_, layout_.left, layout_.top, layout_.width, layout_.height))
      result = false;
  }
  const Rgb32View pixels = board.Image().View();
  if (!layout_.fills.empty() && !pixels.IsNull()) Fill(pixels, layout_.fills);
  if (contrast) *contrast = MeasureTextContrast(pixels, layout_, style_.BackColor, percents);
  if (!fonts_) return false;
  if (pixels.IsNull() || layout_.draws.empty()) return result;
  std::int64_t top = pixels.height, bottom = 0;
  for (const TextDraw& draw : layout_.draws) {
    top = std::min<std::int64_t>(top, draw.rect.top);
    bottom = std::max<std::int64_t>(bottom, draw.rect.bottom);
  }
  top = std::max<std::int64_t>(top, 0);
  bottom = std::min<std::int64_t>(bottom, pixels.height);
  if (top >= bottom) return result;
  // Filling the outlines takes about 10 ms for a calendar of three months: bands of at least
  // 24 rows go to threads of their own, each drawing every text that reaches into its rows.
  const auto rows = static_cast<std::int32_t>(bottom - top);
  if (threads == 0) threads = ThreadBudget(8);
  threads = std::clamp<unsigned>(threads, 1, static_cast<unsigned>(std::max(1, rows / 24)));
  RunRowBands(static_cast<std::int32_t>(top), static_cast<std::int32_t>(bottom), threads,
              [&](unsigned, std::int32_t y0, std::int32_t y1) {
                const std::unique_ptr<TextBand> band = text_->OpenBand(pixels, y0, y1);
                for (const TextDraw& draw : layout_.draws)
                  band->Draw(*fonts_->fonts[FontIndex(draw)], draw.color, draw.text, draw.rect,
                             draw.flags);
              });
  return result;
}

bool DrawCalendar(Board& board, const TextRenderer* text, const std::filesystem::path& stylePath,
                  Style& style, const HolidayTable& holidays, std::chrono::year_month_day today,
                  double scale) {
  return PreparedCalendar(text, stylePath, style, holidays, today, scale).DrawOn(board);
}

}  // namespace morvi

#include "compose/panel_contrast.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "compose/backing_panel.h"

namespace morvi {
namespace {

// sRGB byte to linear light, as WCAG 2 defines it.
const std::array<double, 256>& LinearTable() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (std::size_t i = 0; i < 256; ++i) {
      const double v = static_cast<double>(i) / 255.0;
      t[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table;
}

double Luminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const std::array<double, 256>& linear = LinearTable();
  return 0.2126 * linear[red] + 0.7152 * linear[green] + 0.0722 * linear[blue];
}

// The pixels under a text's rectangle, clipped to the board, as bytes blue, green, red,
// reserved.
std::vector<std::uint32_t> PixelsUnder(const Rgb32ConstView& board, const PixelRect& r) {
  std::vector<std::uint32_t> pixels;
  const int x0 = std::max(r.left, 0), x1 = std::min(r.right, board.width);
  const int y0 = std::max(r.top, 0), y1 = std::min(r.bottom, board.height);
  if (x0 >= x1 || y0 >= y1) return pixels;
  pixels.reserve(static_cast<std::size_t>(x1 - x0) * static_cast<std::size_t>(y1 - y0));
  for (int y = y0; y < y1; ++y) pixels.insert(pixels.end(), board.Row(y) + x0, board.Row(y) + x1);
  return pixels;
}

// The three channels of a pixel under a panel of `percent`, as BlendBackingPanel makes them.
struct Tint {
  std::array<std::array<std::uint8_t, 256>, 3> table{};  // red, green, blue
  Tint(std::int32_t backColor, std::int16_t percent) {
    const PanelColor parts = PanelParts(backColor, percent);
    const std::array<std::int32_t, 3> partOf{parts.red, parts.green, parts.blue};
    for (std::size_t c = 0; c < 3; ++c)
      for (std::size_t b = 0; b < 256; ++b)
        table[c][b] = percent < 1 ? static_cast<std::uint8_t>(b)
                                  : BlendChannel(static_cast<std::uint8_t>(b), partOf[c], percent);
  }
};

// The ratio that nine in ten of `pixels` reach against a text of luminance `text`, after
// `tint` (none: as they are).
double TenthPercentileRatio(const std::vector<std::uint32_t>& pixels, double text, const Tint* tint,
                            std::vector<double>& scratch) {
  if (pixels.empty()) return 21;
  scratch.clear();
  for (const std::uint32_t p : pixels) {
    std::uint8_t blue = p & 0xFF, green = (p >> 8) & 0xFF, red = (p >> 16) & 0xFF;
    if (tint) {
      red = tint->table[0][red];
      green = tint->table[1][green];
      blue = tint->table[2][blue];
    }
    scratch.push_back(ContrastRatio(text, Luminance(red, green, blue)));
  }
  const auto tenth = scratch.begin() + static_cast<std::ptrdiff_t>(scratch.size() / 10);
  std::nth_element(scratch.begin(), tenth, scratch.end());
  return *tenth;
}

}  // namespace

double RelativeLuminance(std::int32_t colour) {
  return Luminance(static_cast<std::uint8_t>(colour & 0xFF),
                   static_cast<std::uint8_t>((colour >> 8) & 0xFF),
                   static_cast<std::uint8_t>((colour >> 16) & 0xFF));
}

double ContrastRatio(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::vector<TextContrast> MeasureTextContrast(const Rgb32ConstView& board,
                                              const CalendarLayout& layout, std::int32_t backColor,
                                              const std::vector<std::int16_t>& percents) {
  std::vector<TextContrast> result;
  std::vector<double> scratch;
  const double panel = RelativeLuminance(backColor);
  for (std::size_t m = 0; m < layout.months.size(); ++m) {
    for (const std::size_t d : layout.months[m].texts) {
      const TextDraw& draw = layout.draws[d];
      const double text = RelativeLuminance(draw.color);
      TextContrast c;
      c.draw = d;
      c.month = m;
      c.text = draw.text;
      c.color = draw.color;
      c.ratio = TenthPercentileRatio(PixelsUnder(board, draw.rect), text, nullptr, scratch);
      c.limit = ContrastRatio(text, panel);
      c.panelPercent = m < percents.size() ? percents[m] : 0;
      result.push_back(c);
    }
  }
  return result;
}

std::vector<std::int16_t> AutomaticPanelPercents(const Rgb32ConstView& board,
                                                 const CalendarLayout& layout,
                                                 std::int32_t backColor) {
  std::vector<std::int16_t> percents;
  std::vector<double> scratch;
  const double panel = RelativeLuminance(backColor);
  // The tints of every strength, made once for all months.
  std::vector<Tint> tints;
  tints.reserve(101);
  for (std::int16_t p = 0; p <= 100; ++p) tints.emplace_back(backColor, p);
  for (const MonthArea& month : layout.months) {
    struct Text {
      double luminance;
      std::vector<std::uint32_t> pixels;
    };
    std::vector<Text> texts;
    for (const std::size_t d : month.texts) {
      const TextDraw& draw = layout.draws[d];
      const double luminance = RelativeLuminance(draw.color);
      // A colour that cannot reach the ratio even on the solid panel does not decide.
      if (ContrastRatio(luminance, panel) < kReadableContrast) continue;
      std::vector<std::uint32_t> pixels = PixelsUnder(board, draw.rect);
      if (!pixels.empty()) texts.push_back({luminance, std::move(pixels)});
    }
    // The solid panel is the text against BackColor itself, which every deciding text reads
    // on: the search ends there at the latest.
    std::int16_t chosen = 100;
    for (std::int16_t p = 0; p < 100; ++p) {
      const bool readable = std::all_of(texts.begin(), texts.end(), [&](const Text& t) {
        return TenthPercentileRatio(t.pixels, t.luminance, &tints[static_cast<std::size_t>(p)],
                                    scratch) >= kReadableContrast;
      });
      if (readable) {
        chosen = p;
        break;
      }
    }
    percents.push_back(chosen);
  }
  return percents;
}

}  // namespace morvi

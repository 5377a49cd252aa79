#pragma once
// How well the calendar's texts stand out from what lies under them, and the automatic panel:
// under each month just the strength that lets every text reach the contrast that reading
// asks for (WCAG AA, 4.5:1).

#include <cstdint>
#include <string>
#include <vector>

#include "compose/calendar.h"
#include "pixels/rgb32_image.h"

namespace morvi {

inline constexpr double kReadableContrast = 4.5;

// WCAG's relative luminance of a 0x00BBGGRR colour (sRGB), 0 black .. 1 white.
double RelativeLuminance(std::int32_t colour);
// WCAG's contrast ratio of two luminances, 1 .. 21.
double ContrastRatio(double a, double b);

// One text of the calendar (a title or a day number, in its own colour) against the pixels
// under its rectangle.
struct TextContrast {
  std::size_t draw = 0;   // index into CalendarLayout::draws
  std::size_t month = 0;  // index into CalendarLayout::months
  std::string text;
  std::int32_t color = 0;  // 0x00BBGGRR
  // The ratio that nine in ten of the pixels under it reach; 21 for a text off the board.
  double ratio = 21;
  // The most the text's colour can reach on the style's panel colour at full strength: below
  // 4.5 no strength of the panel makes it readable, and it does not decide the strength.
  double limit = 21;
  std::int16_t panelPercent = 0;  // the strength of its month's panel
};

// Measures every text of every month of `layout` on `board`, which holds the picture with
// the panel already tinted and no text yet. `percents` gives each month's panel strength
// (one per month; empty: none was tinted), `backColor` the panel's colour.
std::vector<TextContrast> MeasureTextContrast(const Rgb32ConstView& board,
                                              const CalendarLayout& layout, std::int32_t backColor,
                                              const std::vector<std::int16_t>& percents);

// The automatic panel: for each month of `layout`, the smallest strength (0 .. 100) of a
// `backColor` panel over `board` (the picture, not yet tinted) at which every text of the
// month whose colour allows it reaches 4.5:1.
std::vector<std::int16_t> AutomaticPanelPercents(const Rgb32ConstView& board,
                                                 const CalendarLayout& layout,
                                                 std::int32_t backColor);

}  // namespace morvi

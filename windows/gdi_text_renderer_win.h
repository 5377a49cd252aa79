#pragma once
// The calendar's texts drawn by GDI itself, as the style files were made for: fonts from
// CreateFontIndirectW, extents from GetTextExtentPoint32W, and DrawTextW into a DIB section
// holding a copy of the band's rows, which go back to the board when the band closes.

#include <memory>
#include <string_view>

#include "compose/text_renderer.h"

namespace morvi {

class GdiTextRenderer final : public TextRenderer {
 public:
  std::unique_ptr<TextFont> MakeFont(const LogFont& logFont) const override;
  TextExtent MeasureText(const TextFont& font, std::string_view text) const override;
  std::unique_ptr<TextBand> OpenBand(Rgb32View board, std::int32_t top,
                                     std::int32_t bottom) const override;
};

}  // namespace morvi

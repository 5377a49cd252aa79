#pragma once
// The calendar's texts drawn on Linux: the GDI-like fonts and device context over QPainter
// (qt_text/gdi_text.h) behind TextRenderer.

#include <memory>
#include <string_view>

#include "compose/text_renderer.h"

namespace morvi {

// Needs a QGuiApplication for as long as it is used (Qt finds no fonts without one).
class QtTextRenderer final : public TextRenderer {
 public:
  std::unique_ptr<TextFont> MakeFont(const LogFont& logFont) const override;
  TextExtent MeasureText(const TextFont& font, std::string_view text) const override;
  std::unique_ptr<TextBand> OpenBand(Rgb32View board, std::int32_t top,
                                     std::int32_t bottom) const override;
};

// The process's renderer once a QGuiApplication exists; before that nullptr, with which the
// calendar draws no text.
const TextRenderer* SystemTextRenderer();

}  // namespace morvi

/*
 * Adapts the GDI-like fonts and device context to the interface the calendar draws its texts
 * through. The caller hands a font made here back for measuring and for drawing, and both cast it
 * to the concrete type unchecked, so only fonts from this renderer may be passed in.
 */
#include "qt_text/qt_text_renderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include "qt_text/gdi_text.h"

namespace morvi {
namespace {

struct QtFont final : TextFont {
  explicit QtFont(const LogFont& logFont) : gdi(logFont) {}
  GdiFont gdi;
};

const GdiFont& GdiOf(const TextFont& font) { return static_cast<const QtFont&>(font).gdi; }

// The board's pixels are Format_RGB32's bytes, so a QImage over them draws in place.
QImage ImageOver(const Rgb32View& board) {
  if (board.IsNull()) return QImage();
  return QImage(board.bits, board.width, board.height, static_cast<qsizetype>(board.stride),
                QImage::Format_RGB32);
}

class QtBand final : public TextBand {
 public:
  QtBand(const Rgb32View& board, std::int32_t top, std::int32_t bottom)
      : image_(ImageOver(board)), dc_(image_, top, bottom) {}

  void Draw(const TextFont& font, std::int32_t colorRef, std::string_view text,
            const PixelRect& rect, std::uint32_t flags) override {
    dc_.SetTextColor(colorRef);
    dc_.SelectFont(&GdiOf(font));
    dc_.DrawText(text, rect, flags);
  }

 private:
  QImage image_;  // before dc_, which paints on it
  GdiDeviceContext dc_;
};

}  // namespace

std::unique_ptr<TextFont> QtTextRenderer::MakeFont(const LogFont& logFont) const {
  return std::make_unique<QtFont>(logFont);
}

TextExtent QtTextRenderer::MeasureText(const TextFont& font, std::string_view text) const {
  const GdiFont& gdi = GdiOf(font);
  const GdiFont::Outline& outline =
      gdi.OutlineOf(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  // The advance is in reference pixels, 1024 to the em. At 32 px per em Scale is 1/32, so an
  // advance of 2048 gives 64 px before the lfWidth stretch.
  return {outline.advance * gdi.Scale() * gdi.StretchX(), gdi.CellHeightPx()};
}

std::unique_ptr<TextBand> QtTextRenderer::OpenBand(Rgb32View board, std::int32_t top,
                                                   std::int32_t bottom) const {
  return std::make_unique<QtBand>(board, top, bottom);
}

const TextRenderer* SystemTextRenderer() {
  // Tested on each call, so a call made before the application exists does not fix the answer at
  // nullptr.
  if (!qGuiApp) return nullptr;
  static const QtTextRenderer renderer;
  return &renderer;
}

}  // namespace morvi

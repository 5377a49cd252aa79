#pragma once
// A tiny GDI-like device context over QPainter: fonts made from LOGFONT values keep the GDI
// meaning (lfHeight the cell height, lfWidth the average character width, weight 1200 heavier
// than bold), and DrawText draws top-aligned (DT_CENTER) or vertically centred
// (DT_SINGLELINE | DT_VCENTER) text, centred across and clipped to its rectangle, with a
// transparent background. Everything here needs a QGuiApplication.

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

#include "compose/gdi_logfont.h"
#include "geometry/pixel_rect.h"

namespace morvi {

// The installed face that stands for a LOGFONT face name, and the metrics of the face that was
// asked for, per em. Windows Japanese faces ("ＭＳ ゴシック", "MS PGothic", "メイリオ" ...) map
// to the metric-compatible IPA faces; a face that is not installed falls back to the gothic
// that stands for "ＭＳ ゴシック".
struct FaceChoice {
  QString family;           // installed family to draw with
  bool substitute = false;  // a stand-in for a Windows face
  bool known = false;       // cell metrics below are the Windows face's own
  double ascentPerEm = 0;   // of the face asked for when known, else of `family`
  double descentPerEm = 0;
};
FaceChoice ResolveFace(const std::string& faceName);

// Registers the Windows face names as QFont substitutions (once per process).
void InstallFaceSubstitutions();

// CreateFontIndirect. Glyph outlines are taken at a fixed reference size and scaled, so any
// size draws the same shapes (huge sizes included) and no hinting depends on the size.
class GdiFont {
 public:
  static constexpr int kReferencePx = 1024;
  // Ems above this draw nothing (a glyph larger than 256 boards of the largest size).
  static constexpr double kMaxEmPx = 1 << 22;
  // lfHeight 0 asks for the default size: this cell height, px.
  static constexpr double kDefaultCellPx = 12;

  explicit GdiFont(const LogFont& logFont);

  const LogFont& Log() const { return log_; }
  const FaceChoice& Face() const { return face_; }
  const QFont& ReferenceFont() const { return reference_; }  // at kReferencePx
  double EmPx() const { return em_; }
  double CellHeightPx() const { return em_ * (face_.ascentPerEm + face_.descentPerEm); }
  double AscentPx() const { return em_ * face_.ascentPerEm; }
  double Scale() const { return em_ / kReferencePx; }  // reference px -> board px, vertical
  double StretchX() const { return stretchX_; }        // extra horizontal factor from lfWidth
  double AverageCharWidthPx() const;                   // after StretchX
  double EmboldenPx() const { return embolden_; }      // stroke width added to the outlines
  bool SyntheticItalic() const { return shear_ != 0; }
  bool Drawable() const { return em_ > 0 && em_ <= kMaxEmPx; }

  // The outline of `text` at the reference size, pen at (0, baseline), and its advance. Made
  // on first use; threads may look up texts already made at once, but not make new ones.
  struct Outline {
    QPainterPath path;
    double advance = 0;
  };
  const Outline& OutlineOf(const QString& text) const;
  QTransform ToBoard(double x, double baseline) const;

 private:
  LogFont log_;
  FaceChoice face_;
  QFont reference_;
  double em_ = 0;
  double stretchX_ = 1;
  double embolden_ = 0;
  double shear_ = 0;
  mutable QHash<QString, Outline> outlines_;
};

// A device context over an image. The background mode is always TRANSPARENT.
class GdiDeviceContext {
 public:
  explicit GdiDeviceContext(QImage& image);
  // Draws only into rows top..bottom-1 of `image`: contexts on other rows of the same pixels
  // may draw at the same time, each from its own thread, and together give what one gives.
  GdiDeviceContext(QImage& image, std::int32_t top, std::int32_t bottom);
  GdiDeviceContext(const GdiDeviceContext&) = delete;
  GdiDeviceContext& operator=(const GdiDeviceContext&) = delete;

  void SetTextColor(std::int32_t colorRef);  // 0x00BBGGRR; the high byte is ignored
  // Returns the font selected before; nullptr selects the default font.
  const GdiFont* SelectFont(const GdiFont* font);
  // Text in UTF-8, one line. Flags: kDtCenter, kDtSingleLine | kDtVCenter | kDtCenter.
  void DrawText(std::string_view text, const PixelRect& rect, std::uint32_t flags);

 private:
  const GdiFont& Current() const;

  QImage& image_;
  std::int32_t top_ = 0, bottom_ = 0;
  QPainter painter_;
  QColor color_{Qt::black};
  const GdiFont* font_ = nullptr;
  mutable std::optional<GdiFont> defaultFont_;  // looked up only when used
};

}  // namespace morvi

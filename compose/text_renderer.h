#pragma once
// How the calendar draws its texts. The style files were made for a handful of GDI calls, so
// the interface keeps their shape: CreateFontIndirect (MakeFont), GetTextExtentPoint32
// (MeasureText), and a device context over the board whose background mode is TRANSPARENT
// (OpenBand) with SetTextColor, SelectObject and DrawText folded into one call (Draw). Each
// platform implements it: qt_text/ on Linux. Pure: no Qt.
//
// Threads: fonts are made and texts measured on one thread at a time. Once every text has
// been measured in the font it is drawn in, bands over disjoint rows of the same board may
// draw at once, each on its own thread, and the fonts are only read.

#include <cstdint>
#include <memory>
#include <string_view>

#include "compose/gdi_logfont.h"
#include "geometry/pixel_rect.h"
#include "pixels/rgb32_image.h"

namespace morvi {

// A font (an HFONT), made by one TextRenderer and used only with it.
class TextFont {
 public:
  virtual ~TextFont() = default;
};

// GetTextExtentPoint32's answer, px: how far the text advances across, and the font's cell
// height (what DT_VCENTER centres).
struct TextExtent {
  double width = 0;
  double height = 0;
};

// A device context over rows top..bottom-1 of a board: nothing is drawn on other rows, so
// that bands of one board can draw at the same time. Text drawn into any split of the rows
// into bands gives the pixels of one band over them all. An implementation may draw into a
// copy of its rows: the board holds the drawing once the band is gone.
class TextBand {
 public:
  virtual ~TextBand() = default;
  // DrawText of one line of UTF-8 in `font` and `colorRef` (0x00BBGGRR, the high byte
  // ignored), with a transparent background, clipped to `rect` (right and bottom exclusive)
  // and to the band. `flags`: kDtCenter (centred across, at the top of the rectangle) or
  // kDtSingleLine | kDtVCenter | kDtCenter (centred across and down), as DrawText places
  // text: on whole pixels.
  virtual void Draw(const TextFont& font, std::int32_t colorRef, std::string_view text,
                    const PixelRect& rect, std::uint32_t flags) = 0;
};

class TextRenderer {
 public:
  virtual ~TextRenderer() = default;
  // CreateFontIndirect. Never fails: a face that cannot be had draws in a stand-in.
  virtual std::unique_ptr<TextFont> MakeFont(const LogFont& logFont) const = 0;
  // GetTextExtentPoint32 of UTF-8 `text` in `font`, made by this renderer. It also makes
  // ready what drawing the text takes (glyphs, outlines), so that Draw only fills.
  virtual TextExtent MeasureText(const TextFont& font, std::string_view text) const = 0;
  // A device context over rows top..bottom-1 of `board` (held to the board's rows). `board`
  // must stay valid while the band lives; an empty view gets a band that draws nothing.
  virtual std::unique_ptr<TextBand> OpenBand(Rgb32View board, std::int32_t top,
                                             std::int32_t bottom) const = 0;
};

}  // namespace morvi

#include "windows/gdi_text_renderer_win.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace morvi {
namespace {

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

struct GdiFont final : TextFont {
  explicit GdiFont(const LogFont& logFont) {
    LOGFONTW lf{};
    lf.lfHeight = logFont.lfHeight;
    lf.lfWidth = logFont.lfWidth;
    lf.lfWeight = logFont.lfWeight;
    lf.lfItalic = logFont.lfItalic ? TRUE : FALSE;
    // The faces the styles name are Japanese ones; the charset keeps a stand-in Japanese too.
    lf.lfCharSet = SHIFTJIS_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    // Grey smoothing, not ClearType: a wallpaper is seen on any screen and in any turn.
    lf.lfQuality = ANTIALIASED_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    const std::wstring face = Wide(logFont.faceName);
    face.copy(lf.lfFaceName, LF_FACESIZE - 1);
    handle = CreateFontIndirectW(&lf);
  }
  ~GdiFont() override {
    if (handle) DeleteObject(handle);
  }
  GdiFont(const GdiFont&) = delete;
  GdiFont& operator=(const GdiFont&) = delete;

  HFONT handle = nullptr;
};

HFONT HandleOf(const TextFont& font) { return static_cast<const GdiFont&>(font).handle; }

// A memory device context with a font selected, put back as it was when done.
class FontDc {
 public:
  explicit FontDc(HFONT font) : dc_(CreateCompatibleDC(nullptr)) {
    if (dc_ && font) previous_ = SelectObject(dc_, font);
  }
  ~FontDc() {
    if (!dc_) return;
    if (previous_) SelectObject(dc_, previous_);
    DeleteDC(dc_);
  }
  FontDc(const FontDc&) = delete;
  FontDc& operator=(const FontDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ previous_ = nullptr;
};

class GdiBand final : public TextBand {
 public:
  GdiBand(const Rgb32View& board, std::int32_t top, std::int32_t bottom) : board_(board) {
    top_ = std::clamp(top, 0, board.height);
    bottom_ = std::clamp(bottom, top_, board.height);
    if (board.IsNull() || bottom_ == top_ || board.width < 1) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = board.width;
    info.bmiHeader.biHeight = -(bottom_ - top_);  // top-down, as the board's rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    if (!dc_) return;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (!bitmap_ || !bits_) return;
    previousBitmap_ = SelectObject(dc_, bitmap_);
    for (std::int32_t y = top_; y < bottom_; ++y) std::memcpy(Row(y), board.Row(y), RowBytes());
    SetBkMode(dc_, TRANSPARENT);
  }

  ~GdiBand() override {
    if (bits_) {
      GdiFlush();
      // GDI leaves the reserved byte of what it drew at 0; the board keeps it at 0xFF.
      for (std::int32_t y = top_; y < bottom_; ++y) {
        std::uint32_t* out = board_.Row(y);
        const auto* in = reinterpret_cast<const std::uint32_t*>(Row(y));
        for (std::int32_t x = 0; x < board_.width; ++x) out[x] = in[x] | 0xFF000000u;
      }
    }
    if (previousFont_) SelectObject(dc_, previousFont_);
    if (previousBitmap_) SelectObject(dc_, previousBitmap_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
  }
  GdiBand(const GdiBand&) = delete;
  GdiBand& operator=(const GdiBand&) = delete;

  void Draw(const TextFont& font, std::int32_t colorRef, std::string_view text,
            const PixelRect& rect, std::uint32_t flags) override {
    if (!bits_) return;
    HGDIOBJ previous = SelectObject(dc_, HandleOf(font));
    if (!previousFont_) previousFont_ = previous;
    SetTextColor(dc_, static_cast<COLORREF>(colorRef) & 0x00FFFFFFu);
    // The band's rows are the bitmap's: the rectangle moves up by the band's top.
    RECT r{rect.left, rect.top - top_, rect.right, rect.bottom - top_};
    const std::wstring wide = Wide(text);
    // No prefix: an "&" in a style's text is drawn as it is, as on every other platform.
    DrawTextW(dc_, wide.c_str(), static_cast<int>(wide.size()), &r,
              static_cast<UINT>(flags & (DT_CENTER | DT_VCENTER | DT_SINGLELINE)) | DT_NOPREFIX);
  }

 private:
  std::size_t RowBytes() const { return static_cast<std::size_t>(board_.width) * 4; }
  std::uint8_t* Row(std::int32_t y) const {
    return static_cast<std::uint8_t*>(bits_) + static_cast<std::size_t>(y - top_) * RowBytes();
  }

  Rgb32View board_;
  std::int32_t top_ = 0, bottom_ = 0;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  void* bits_ = nullptr;
  HGDIOBJ previousBitmap_ = nullptr;
  HGDIOBJ previousFont_ = nullptr;
};

}  // namespace

std::unique_ptr<TextFont> GdiTextRenderer::MakeFont(const LogFont& logFont) const {
  return std::make_unique<GdiFont>(logFont);
}

TextExtent GdiTextRenderer::MeasureText(const TextFont& font, std::string_view text) const {
  const FontDc dc(HandleOf(font));
  if (!dc.Get()) return {};
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc.Get(), &metrics);
  const std::wstring wide = Wide(text);
  SIZE size{};
  GetTextExtentPoint32W(dc.Get(), wide.c_str(), static_cast<int>(wide.size()), &size);
  return {static_cast<double>(size.cx), static_cast<double>(metrics.tmHeight)};
}

std::unique_ptr<TextBand> GdiTextRenderer::OpenBand(Rgb32View board, std::int32_t top,
                                                    std::int32_t bottom) const {
  return std::make_unique<GdiBand>(board, top, bottom);
}

}  // namespace morvi

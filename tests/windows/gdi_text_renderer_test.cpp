#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "pixels/rgb32_image.h"
#include "windows/gdi_text_renderer_win.h"

namespace morvi {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

struct Drawn {
  std::string text;
  PixelRect rect;
  std::int32_t color;
  std::uint32_t flags;
};

// Texts of the calendar's kinds: a title at the top of its rectangle, centred numbers, one
// text reaching past the board's edge and one across the bands' edges.
const std::vector<Drawn> kTexts = {
    {"2027年1月", {10, 4, 230, 40}, 0x000000, kDtCenter},
    {"日", {10, 44, 40, 70}, 0x0000FF, kDtSingleLine | kDtVCenter | kDtCenter},
    {"31", {200, 44, 250, 70}, 0xFF0000, kDtSingleLine | kDtVCenter | kDtCenter},
    {"12", {100, 55, 140, 95}, 0x008000, kDtSingleLine | kDtVCenter | kDtCenter},
};

LogFont Gothic(std::int32_t height, bool bold) {
  LogFont f;
  f.lfHeight = height;
  f.lfWidth = height / 2;
  f.lfWeight = bold ? kFwCalendarBold : kFwNormal;
  f.faceName = "ＭＳ ゴシック";
  return f;
}

Rgb32Image WhiteBoard() {
  Rgb32Image board = Rgb32Image::New(240, 100);
  board.Fill(kWhite);
  return board;
}

// The texts drawn into `bands` bands of nearly equal height, one after another or each on a
// thread of its own.
Rgb32Image DrawInBands(const GdiTextRenderer& gdi, const TextFont& font, unsigned bands,
                       bool threads) {
  Rgb32Image board = WhiteBoard();
  const Rgb32View view = board.View();
  auto band = [&](unsigned t) {
    const auto top = static_cast<std::int32_t>(view.height * t / bands);
    const auto bottom = static_cast<std::int32_t>(view.height * (t + 1) / bands);
    const std::unique_ptr<TextBand> dc = gdi.OpenBand(view, top, bottom);
    for (const Drawn& d : kTexts) dc->Draw(font, d.color, d.text, d.rect, d.flags);
  };
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < bands; ++t) {
    if (threads)
      workers.emplace_back(band, t);
    else
      band(t);
  }
  for (std::thread& w : workers) w.join();
  return board;
}

bool SamePixels(const Rgb32Image& a, const Rgb32Image& b) {
  for (std::int32_t y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.Row(y), b.Row(y), static_cast<std::size_t>(a.Width()) * 4) != 0) return false;
  return true;
}

TEST(GdiTextRenderer, MeasuresTheCellAndGrowsWithTheText) {
  const GdiTextRenderer gdi;
  const auto font = gdi.MakeFont(Gothic(24, false));
  const TextExtent one = gdi.MeasureText(*font, "1");
  const TextExtent title = gdi.MeasureText(*font, "2027年1月");
  EXPECT_GT(one.width, 0);
  EXPECT_GT(title.width, one.width * 4);
  // A positive lfHeight asks for the cell height itself; GDI rounds the face's ascent and
  // descent each (Wine's makes 23 of 24).
  EXPECT_NEAR(one.height, 24, 1);
  EXPECT_EQ(title.height, one.height);
  EXPECT_EQ(gdi.MeasureText(*font, "").width, 0);
}

TEST(GdiTextRenderer, DrawsInItsColourInsideItsRectangleOnly) {
  const GdiTextRenderer gdi;
  const auto font = gdi.MakeFont(Gothic(20, true));
  Rgb32Image board = WhiteBoard();
  {
    const auto dc = gdi.OpenBand(board.View(), 0, board.Height());
    dc->Draw(*font, 0x0000FF, "日", {10, 44, 40, 70}, kDtSingleLine | kDtVCenter | kDtCenter);
  }
  int ink = 0;
  for (std::int32_t y = 0; y < board.Height(); ++y) {
    for (std::int32_t x = 0; x < board.Width(); ++x) {
      const std::uint32_t p = board.Row(y)[x];
      EXPECT_EQ(p >> 24, 0xFFu) << x << "," << y;
      if (p == kWhite) continue;
      ++ink;
      EXPECT_TRUE(x >= 10 && x < 40 && y >= 44 && y < 70) << x << "," << y;
      // Red ink (0x0000FF is red as a COLORREF) on white: red stays full, green and blue drop.
      EXPECT_EQ((p >> 16) & 0xFF, 0xFFu) << x << "," << y;
    }
  }
  EXPECT_GT(ink, 20);
}

// Bands of any split, in turn or at once, give the pixels of one band over the board.
TEST(GdiTextRenderer, AnySplitIntoBandsGivesTheSamePixels) {
  const GdiTextRenderer gdi;
  const auto font = gdi.MakeFont(Gothic(28, false));
  for (const Drawn& d : kTexts) (void)gdi.MeasureText(*font, d.text);
  const Rgb32Image whole = DrawInBands(gdi, *font, 1, false);
  EXPECT_FALSE(SamePixels(whole, WhiteBoard()));
  for (unsigned bands = 2; bands <= 8; ++bands) {
    for (bool threads : {false, true}) {
      EXPECT_TRUE(SamePixels(DrawInBands(gdi, *font, bands, threads), whole))
          << bands << " bands" << (threads ? " on threads" : " in turn");
    }
  }
}

TEST(GdiTextRenderer, AnEmptyBoardOrBandDrawsNothing) {
  const GdiTextRenderer gdi;
  const auto font = gdi.MakeFont(Gothic(12, false));
  gdi.OpenBand(Rgb32View{}, 0, 10)->Draw(*font, 0, "1", {0, 0, 10, 10}, kDtCenter);
  Rgb32Image board = WhiteBoard();
  gdi.OpenBand(board.View(), 50, 50)->Draw(*font, 0, "1", {0, 40, 40, 60}, kDtCenter);
  gdi.OpenBand(board.View(), 300, 400)->Draw(*font, 0, "1", {0, 40, 40, 60}, kDtCenter);
  EXPECT_TRUE(SamePixels(board, WhiteBoard()));
}

}  // namespace
}  // namespace morvi

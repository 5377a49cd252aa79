// The Qt renderer through the TextRenderer interface: what it measures, and that bands of rows
// drawn apart (in turn or on threads at once) give the pixels of one band over every row.

#include "qt_text/qt_text_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "pixels/rgb32_image.h"
#include "qt_text/gdi_text.h"

namespace morvi {
namespace {

LogFont Font(std::string face, std::int32_t height, std::int32_t width, std::int32_t weight,
             bool italic = false) {
  return LogFont{height, width, weight, italic, std::move(face)};
}

TEST(QtTextRenderer, ThereIsOneOnceTheApplicationIs) {
  const TextRenderer* renderer = SystemTextRenderer();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer, SystemTextRenderer());
}

TEST(QtTextRenderer, MeasuresAsTheFontDraws) {
  const QtTextRenderer renderer;
  const struct {
    LogFont font;
    const char* text;
  } cases[] = {
      {Font("ＭＳ ゴシック", 14, 7, 400), "8"},
      {Font("ＭＳ ゴシック", 14, 7, 1200), "2007/12"},
      {Font("ＭＳ ゴシック", 20, 0, 400, true), "31"},
      {Font("DejaVu Sans", -24, 0, 700), "2027/1"},
      {Font("ＭＳ Ｐゴシック", 13, 6, 400), "日"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::unique_ptr<TextFont> font = renderer.MakeFont(c.font);
    const TextExtent extent = renderer.MeasureText(*font, c.text);
    const GdiFont gdi(c.font);
    const GdiFont::Outline& outline = gdi.OutlineOf(QString::fromUtf8(c.text));
    EXPECT_DOUBLE_EQ(extent.width, outline.advance * gdi.Scale() * gdi.StretchX());
    EXPECT_DOUBLE_EQ(extent.height, gdi.CellHeightPx());
  }
  // The Windows face's digit: 7 px wide in a 14 px cell, as GDI has it.
  const std::unique_ptr<TextFont> gothic = renderer.MakeFont(Font("ＭＳ ゴシック", 14, 7, 400));
  const TextExtent digits = renderer.MeasureText(*gothic, "12");
  EXPECT_NEAR(digits.width, 14, 0.01);
  EXPECT_NEAR(digits.height, 14, 1e-9);
  EXPECT_EQ(renderer.MeasureText(*gothic, "").width, 0);
}

// ---- Bands ------------------------------------------------------------------------------

struct BandCase {
  const char* name;
  std::int32_t width, height;
  // Row boundaries after 0 and before the height; empty: the rows cut into 1 to 8 equal bands.
  std::vector<std::int32_t> cuts;
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

// A board with something on every pixel, so that a band that wrote outside its rows or left
// rows undrawn shows.
Rgb32Image Textured(std::int32_t width, std::int32_t height) {
  Rgb32Image image = Rgb32Image::New(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint32_t* row = image.Row(y);
    for (std::int32_t x = 0; x < width; ++x)
      row[x] = 0xFF000000u | static_cast<std::uint32_t>((x * 37 + y * 11) & 0xFF) << 16 |
               static_cast<std::uint32_t>((x * y) & 0xFF) << 8 |
               static_cast<std::uint32_t>((y * 53) & 0xFF);
  }
  return image;
}

struct Text {
  int font;
  std::int32_t color;
  std::string text;
  PixelRect rect;
  std::uint32_t flags;
};

// Texts of the calendar's kinds over the whole board: day numbers, decorations a pixel off,
// titles centred down a band, heavy, slanted and huge fonts, rectangles across the edges.
std::vector<Text> TextsFor(std::int32_t width, std::int32_t height) {
  std::vector<Text> texts;
  const std::int32_t step = 17;
  int n = 0;
  for (std::int32_t y = -9; y < height + 9; y += step) {
    for (std::int32_t x = -7; x < width + 7; x += 23, ++n) {
      const std::string day = std::to_string(1 + n % 31);
      const PixelRect cell{x, y, x + 18, y + 15};
      texts.push_back({0, 0x00FFFFFF, day, {x + 1, y + 1, x + 19, y + 16}, kDtCenter});
      texts.push_back({n % 3, 0x000000FF + n * 0x010203, day, cell, kDtCenter});
    }
  }
  const std::uint32_t title = kDtSingleLine | kDtVCenter | kDtCenter;
  texts.push_back({1, 0x00336699, "2027/1", {0, 0, width, std::min(height, 40)}, title});
  texts.push_back(
      {1, 0x00996633, "2026/12", {-20, height / 3, width + 20, height / 3 + 30}, title});
  texts.push_back({3, 0x0000AA00, "8", {-width, -height, 2 * width, 2 * height}, title});
  texts.push_back({2, 0x00AA00AA, "日月火", {width / 4, height / 2 - 9, width, height / 2 + 9}, 1});
  return texts;
}

std::vector<LogFont> BandFonts() {
  return {Font("ＭＳ ゴシック", 14, 7, 1200), Font("ＭＳ ゴシック", 22, 11, 400, true),
          Font("DejaVu Serif", -13, 0, 1200, true), Font("ＭＳ 明朝", 300, 150, 1200, true)};
}

class RendererBands : public ::testing::TestWithParam<BandCase> {
 protected:
  RendererBands() {
    for (const LogFont& f : BandFonts()) fonts_.push_back(renderer_.MakeFont(f));
    texts_ = TextsFor(GetParam().width, GetParam().height);
    for (const Text& t : texts_) renderer_.MeasureText(*fonts_[t.font], t.text);
  }

  void DrawBand(Rgb32Image& board, std::int32_t top, std::int32_t bottom) const {
    const std::unique_ptr<TextBand> band = renderer_.OpenBand(board.View(), top, bottom);
    for (const Text& t : texts_) band->Draw(*fonts_[t.font], t.color, t.text, t.rect, t.flags);
  }

  // The board drawn in bands between `bounds` (ascending), each band on a thread of its own
  // when `threads`, else one after another.
  Rgb32Image Drawn(const std::vector<std::int32_t>& bounds, bool threads) const {
    Rgb32Image board = Textured(GetParam().width, GetParam().height);
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
      if (threads)
        workers.emplace_back([&, i] { DrawBand(board, bounds[i], bounds[i + 1]); });
      else
        DrawBand(board, bounds[i], bounds[i + 1]);
    }
    for (std::thread& worker : workers) worker.join();
    return board;
  }

  static bool SamePixels(const Rgb32Image& a, const Rgb32Image& b) {
    for (std::int32_t y = 0; y < a.Height(); ++y)
      if (!std::equal(a.Row(y), a.Row(y) + a.Width(), b.Row(y))) return false;
    return true;
  }

  QtTextRenderer renderer_;
  std::vector<std::unique_ptr<TextFont>> fonts_;
  std::vector<Text> texts_;
};

TEST_P(RendererBands, AnySplitGivesThePixelsOfOneBand) {
  const BandCase& c = GetParam();
  const Rgb32Image whole = Drawn({0, c.height}, false);
  ASSERT_FALSE(SamePixels(whole, Textured(c.width, c.height))) << "nothing was drawn";
  // Bands reaching past the board are held to it.
  EXPECT_TRUE(SamePixels(Drawn({-50, c.height + 50}, false), whole));
  std::vector<std::vector<std::int32_t>> splits;
  if (c.cuts.empty()) {
    for (std::int32_t n = 1; n <= 8; ++n) {
      std::vector<std::int32_t> bounds;
      for (std::int32_t i = 0; i <= n; ++i) bounds.push_back(c.height * i / n);
      splits.push_back(bounds);
    }
  } else {
    std::vector<std::int32_t> bounds{0};
    bounds.insert(bounds.end(), c.cuts.begin(), c.cuts.end());
    bounds.push_back(c.height);
    splits.push_back(bounds);
  }
  for (const std::vector<std::int32_t>& bounds : splits) {
    SCOPED_TRACE(::testing::PrintToString(bounds));
    EXPECT_TRUE(SamePixels(Drawn(bounds, false), whole)) << "in turn";
    EXPECT_TRUE(SamePixels(Drawn(bounds, true), whole)) << "on threads";
  }
}

std::vector<std::int32_t> EveryRow(std::int32_t height) {
  std::vector<std::int32_t> cuts;
  for (std::int32_t y = 1; y < height; ++y) cuts.push_back(y);
  return cuts;
}

INSTANTIATE_TEST_SUITE_P(
    Boards, RendererBands,
    ::testing::Values(BandCase{"phone_240x320", 240, 320, {}}, BandCase{"wide_613x97", 613, 97, {}},
                      BandCase{"odd_131x211", 131, 211, {}}, BandCase{"tiny_5x3", 5, 3, {}},
                      BandCase{"one_pixel", 1, 1, {}},
                      BandCase{"uneven_cuts", 240, 320, {1, 2, 17, 18, 100, 101, 250, 319}},
                      BandCase{"empty_bands", 131, 211, {0, 50, 50, 50, 211}},
                      BandCase{"every_row_96x64", 96, 64, EveryRow(64)}),
    [](const ::testing::TestParamInfo<BandCase>& row) { return std::string(row.param.name); });

TEST(QtTextRendererBand, AnEmptyBoardDrawsNothing) {
  const QtTextRenderer renderer;
  const std::unique_ptr<TextFont> font = renderer.MakeFont(Font("ＭＳ ゴシック", 14, 7, 400));
  renderer.MeasureText(*font, "12");
  const std::unique_ptr<TextBand> band = renderer.OpenBand(Rgb32View{}, 0, 10);
  band->Draw(*font, 0, "12", PixelRect{0, 0, 64, 64}, kDtCenter);
  // An inverted band over a real board leaves it as it was.
  Rgb32Image board = Textured(32, 32);
  const Rgb32Image before = board.Copy();
  renderer.OpenBand(board.View(), 20, 10)->Draw(*font, 0, "12", PixelRect{0, 0, 32, 32}, kDtCenter);
  for (std::int32_t y = 0; y < 32; ++y)
    EXPECT_TRUE(std::equal(board.Row(y), board.Row(y) + 32, before.Row(y))) << y;
}

}  // namespace
}  // namespace morvi

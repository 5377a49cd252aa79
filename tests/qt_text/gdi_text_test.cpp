// The GDI-like text layer: face mapping, GDI font sizes, and how DrawText places and clips.

#include "qt_text/gdi_text.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <chrono>
#include <cstdint>
#include <string>

#include "compose/calendar.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

LogFont Font(std::string face, std::int32_t height, std::int32_t width, std::int32_t weight,
             bool italic = false) {
  return LogFont{height, width, weight, italic, std::move(face)};
}

// ---- Faces -------------------------------------------------------------------------------

TEST(GdiFaces, WindowsNamesMapToIpaFaces) {
  const struct {
    const char* name;
    const char* family;
    bool windowsMetrics;
  } cases[] = {
      {"ＭＳ ゴシック", "IPAGothic", true},
      {"MS Gothic", "IPAGothic", true},
      {"ms gothic", "IPAGothic", true},
      {"ＭＳ Ｐゴシック", "IPAPGothic", true},
      {"MS PGothic", "IPAPGothic", true},
      {"MS UI Gothic", "IPAPGothic", true},
      {"ＭＳ 明朝", "IPAMincho", true},
      {"MS Mincho", "IPAMincho", true},
      {"ＭＳ Ｐ明朝", "IPAPMincho", true},
      {"MS PMincho", "IPAPMincho", true},
      {"メイリオ", "IPAPGothic", false},
      {"Meiryo", "IPAPGothic", false},
      {"Yu Gothic", "IPAPGothic", false},
      {"游明朝", "IPAPMincho", false},
      // Not installed anywhere: a Japanese gothic, never a Latin face with boxes.
      {"No Such Face 123", "IPAGothic", true},
      {"", "IPAGothic", true},
      {"sans-serif", "IPAGothic", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FaceChoice face = ResolveFace(c.name);
    EXPECT_EQ(face.family, QString(c.family));
    EXPECT_TRUE(face.substitute);
    EXPECT_EQ(face.known, c.windowsMetrics);
    EXPECT_TRUE(QFontDatabase::writingSystems(face.family).contains(QFontDatabase::Japanese));
    // The font that is drawn with really is that face.
    const GdiFont font(Font(c.name, 14, 7, 400));
    EXPECT_EQ(QFontInfo(font.ReferenceFont()).family(), QString(c.family));
  }
  // The substitution table serves any QFont of a Windows name, not only ours.
  EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8("ＭＳ ゴシック"))).family(), "IPAGothic");
  EXPECT_EQ(QFontInfo(QFont("MS PMincho")).family(), "IPAPMincho");
}

TEST(GdiFaces, InstalledFacesAreUsedAsTheyAre) {
  for (const char* name : {"IPAGothic", "IPAMincho", "DejaVu Sans", "DejaVu Serif"}) {
    SCOPED_TRACE(name);
    const FaceChoice face = ResolveFace(name);
    EXPECT_EQ(face.family, QString(name));
    EXPECT_FALSE(face.substitute);
  }
}

// ---- Sizes -------------------------------------------------------------------------------

// The MS faces' cell is one em, so lfHeight 14 makes a 14 px em and 7 px digits; the IPA
// stand-in is sized the same way although its own cell would be 1.076 em.
TEST(GdiFontSize, DefaultFontsHaveTheWindowsDigitSize) {
  const struct {
    float size;
    double cell, digit;
  } cases[] = {{14, 14, 7}, {16, 16, 8}, {10.5f, 10, 5}, {11.5f, 12, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const GdiFont font(MakeLogFont({"ＭＳ ゴシック", c.size, false, true}));
    EXPECT_DOUBLE_EQ(font.CellHeightPx(), c.cell);
    EXPECT_DOUBLE_EQ(font.EmPx(), c.cell);
    const QFontMetricsF metrics(font.ReferenceFont());
    for (const char* digit : {"0", "1", "7", "9"}) {
      EXPECT_NEAR(metrics.horizontalAdvance(digit) * font.Scale() * font.StretchX(), c.digit, 1e-6);
    }
    EXPECT_NEAR(font.AverageCharWidthPx(), c.digit, 1e-6);
    // The ink of a digit: about three quarters of the em.
    const double ink = metrics.tightBoundingRect("0").height() * font.Scale();
    EXPECT_GT(ink, 0.65 * c.cell);
    EXPECT_LT(ink, 0.85 * c.cell);
  }
}

TEST(GdiFontSize, LogFontHeightAndWidthKeepTheirGdiMeaning) {
  // A face used as installed: lfHeight is its own cell (ascent + descent).
  const GdiFont ipa(Font("IPAGothic", 14, 0, 400));
  const QFontMetricsF m(ipa.ReferenceFont());
  EXPECT_NEAR((m.ascent() + m.descent()) * ipa.Scale(), 14, 1e-6);
  EXPECT_NEAR(ipa.EmPx(), 14 / 1.076, 0.02);
  // Negative lfHeight gives the em.
  EXPECT_DOUBLE_EQ(GdiFont(Font("IPAGothic", -20, 0, 400)).EmPx(), 20);
  // lfWidth is the average character width: 13 px cell, 6 px wide (not 6.5).
  const GdiFont narrow(MakeLogFont({"ＭＳ ゴシック", 13, false, false}));
  EXPECT_NEAR(narrow.AverageCharWidthPx(), 6, 1e-6);
  const GdiFont wide(Font("ＭＳ ゴシック", 14, 14, 400));
  EXPECT_NEAR(wide.StretchX(), 2, 1e-6);
  EXPECT_NEAR(GdiFont(Font("ＭＳ ゴシック", 14, -14, 400)).StretchX(), 2, 1e-6);
  // lfWidth 0: the face's own width.
  EXPECT_DOUBLE_EQ(GdiFont(Font("ＭＳ ゴシック", 14, 0, 400)).StretchX(), 1);
  // lfHeight 0: the default size.
  EXPECT_DOUBLE_EQ(GdiFont(Font("ＭＳ ゴシック", 0, 0, 400)).CellHeightPx(),
                   GdiFont::kDefaultCellPx);
}

TEST(GdiFontSize, Weight1200IsHeavierThanBold) {
  // IPAGothic has only a regular weight: 1200 is made by stroking.
  EXPECT_DOUBLE_EQ(GdiFont(Font("ＭＳ ゴシック", 14, 7, 400)).EmboldenPx(), 0);
  EXPECT_NEAR(GdiFont(Font("ＭＳ ゴシック", 12, 6, 1200)).EmboldenPx(), 1, 1e-9);
  // A face with a real bold uses it and strokes the rest.
  const GdiFont dejavu(Font("DejaVu Sans", -24, 0, 1200));
  EXPECT_EQ(QFontInfo(dejavu.ReferenceFont()).weight(), static_cast<int>(QFont::Bold));
  EXPECT_GT(dejavu.EmboldenPx(), 0);
  EXPECT_LT(dejavu.EmboldenPx(), 24.0 / 12);
  EXPECT_DOUBLE_EQ(GdiFont(Font("DejaVu Sans", -24, 0, 700)).EmboldenPx(), 0);
}

TEST(GdiFontSize, ItalicIsRealOrSynthesised) {
  EXPECT_TRUE(GdiFont(Font("ＭＳ ゴシック", 16, 8, 1200, true)).SyntheticItalic());
  EXPECT_FALSE(GdiFont(Font("ＭＳ ゴシック", 16, 8, 1200, false)).SyntheticItalic());
  const GdiFont serif(Font("DejaVu Serif", 16, 0, 400, true));
  EXPECT_FALSE(serif.SyntheticItalic());
  EXPECT_TRUE(QFontInfo(serif.ReferenceFont()).italic());
}

// ---- DrawText ----------------------------------------------------------------------------

constexpr QRgb kWhite = 0xFFFFFFFF;

QImage WhiteImage(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(kWhite);
  return image;
}

struct Ink {
  int count = 0;
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  double sumX = 0, sumY = 0;
  double CentreX() const { return sumX / count; }
  double CentreY() const { return sumY / count; }
};

// Pixels that are no longer white.
Ink InkOf(const QImage& image) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == kWhite) continue;
      ++ink.count;
      ink.minX = std::min(ink.minX, x);
      ink.maxX = std::max(ink.maxX, x);
      ink.minY = std::min(ink.minY, y);
      ink.maxY = std::max(ink.maxY, y);
      ink.sumX += x;
      ink.sumY += y;
    }
  }
  return ink;
}

QImage Draw(const LogFont& logFont, const std::string& text, PixelRect rect, std::uint32_t flags,
            std::int32_t color = 0x0000FF, int w = 64, int h = 64) {
  QImage image = WhiteImage(w, h);
  const GdiFont font(logFont);
  GdiDeviceContext dc(image);
  dc.SelectFont(&font);
  dc.SetTextColor(color);
  dc.DrawText(text, rect, flags);
  return image;
}

TEST(GdiDrawText, DrawsInItsColourInsideItsRectangle) {
  // Red is the low byte of 0x00BBGGRR.
  const PixelRect rect{10, 10, 26, 23};
  const QImage image = Draw(Font("ＭＳ ゴシック", 14, 7, 1200), "8", rect, kDtCenter, 0x0000FF);
  const Ink ink = InkOf(image);
  ASSERT_GT(ink.count, 20);
  EXPECT_GE(ink.minX, rect.left);
  EXPECT_LT(ink.maxX, rect.right);
  EXPECT_GE(ink.minY, rect.top);
  EXPECT_LT(ink.maxY, rect.bottom);
  int solid = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == qRgb(255, 0, 0)) ++solid;
    }
  }
  EXPECT_GT(solid, 5);  // fully covered pixels take exactly the text colour
  // Centred across: a 7 px digit in a 16 px rectangle.
  EXPECT_NEAR(ink.CentreX(), (rect.left + rect.right) / 2.0, 1.5);
}

TEST(GdiDrawText, NothingLeavesTheRectangle) {
  // A 40 px font in a 10 x 10 rectangle: clipped to it, and the background stays.
  const PixelRect rect{20, 20, 30, 30};
  for (std::uint32_t flags : {kDtCenter, kDtSingleLine | kDtVCenter | kDtCenter}) {
    const QImage image = Draw(Font("ＭＳ ゴシック", 40, 20, 1200, true), "88", rect, flags);
    const Ink ink = InkOf(image);
    EXPECT_GT(ink.count, 0) << flags;
    EXPECT_GE(ink.minX, rect.left);
    EXPECT_LT(ink.maxX, rect.right);
    EXPECT_GE(ink.minY, rect.top);
    EXPECT_LT(ink.maxY, rect.bottom);
  }
  // Rectangles that are empty, inverted or off the image draw nothing.
  for (const PixelRect& r :
       {PixelRect{20, 20, 20, 40}, PixelRect{30, 20, 20, 40}, PixelRect{20, 40, 40, 20},
        PixelRect{64, 0, 90, 30}, PixelRect{-40, -40, 0, 0}}) {
    EXPECT_EQ(InkOf(Draw(Font("ＭＳ ゴシック", 14, 7, 400), "8", r, kDtCenter)).count, 0);
  }
}

TEST(GdiDrawText, TopAlignedOrCentredDown) {
  const PixelRect rect{0, 0, 64, 60};
  const Ink top = InkOf(Draw(Font("ＭＳ ゴシック", 16, 8, 400), "2007/1", rect, kDtCenter));
  const Ink centred = InkOf(Draw(Font("ＭＳ ゴシック", 16, 8, 400), "2007/1", rect,
                                 kDtSingleLine | kDtVCenter | kDtCenter));
  ASSERT_GT(top.count, 0);
  ASSERT_GT(centred.count, 0);
  // Top-aligned: the digits' ink starts a pixel or two below the top of the cell.
  EXPECT_LE(top.minY, 3);
  EXPECT_LT(top.maxY, 16);
  // Centred down the 60 px band: the 16 px cell starts at 22.
  EXPECT_NEAR(centred.minY, 22 + top.minY, 1);
  EXPECT_NEAR((centred.minX + centred.maxX) / 2.0, 32, 2);
}

TEST(GdiDrawText, HeavyWeightAndItalicChangeTheInk) {
  const PixelRect rect{0, 0, 64, 64};
  const Ink regular = InkOf(Draw(Font("ＭＳ ゴシック", 40, 20, 400), "1", rect, kDtCenter));
  const Ink heavy = InkOf(Draw(Font("ＭＳ ゴシック", 40, 20, 1200), "1", rect, kDtCenter));
  EXPECT_GT(heavy.count, regular.count * 13 / 10);
  // Slanted: the upper half of the stem lies further right than the lower half.
  const QImage italic = Draw(Font("ＭＳ ゴシック", 40, 20, 400, true), "1", rect, kDtCenter);
  const QImage upright = Draw(Font("ＭＳ ゴシック", 40, 20, 400, false), "1", rect, kDtCenter);
  const auto slant = [](const QImage& image) {
    const Ink all = InkOf(image);
    const int middle = (all.minY + all.maxY) / 2;
    const Ink upper = InkOf(image.copy(0, 0, image.width(), middle));
    const Ink lower = InkOf(image.copy(0, middle, image.width(), image.height() - middle));
    return upper.CentreX() - lower.CentreX();
  };
  EXPECT_GT(slant(italic), slant(upright) + 2);
}

TEST(GdiDrawText, SameOutputEveryTime) {
  const LogFont font = Font("ＭＳ ゴシック", 14, 7, 1200, true);
  const QImage a = Draw(font, "23", PixelRect{3, 5, 19, 18}, kDtCenter, 0x123456);
  const QImage b = Draw(font, "23", PixelRect{3, 5, 19, 18}, kDtCenter, 0x123456);
  EXPECT_EQ(a, b);
  EXPECT_GT(InkOf(a).count, 0);
}

TEST(GdiDrawText, HugeFontsStayCheap) {
  const auto start = std::chrono::steady_clock::now();
  // A 10^6 px glyph seen through a small window, and sizes beyond what is drawn.
  const Ink huge = InkOf(Draw(Font("ＭＳ ゴシック", 1000000, 500000, 1200, true), "8",
                              PixelRect{-500000, -20000, 500000, 1000000}, kDtCenter));
  (void)huge;
  const Ink beyond =
      InkOf(Draw(Font("ＭＳ ゴシック", 2147483647, 0, 400), "8",
                 PixelRect{-2147483647, -2147483647, 2147483647, 2147483647}, kDtCenter));
  EXPECT_EQ(beyond.count, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, test::kHangDeadline);
}

TEST(GdiDrawText, NullImageDrawsNothing) {
  QImage image;
  GdiDeviceContext dc(image);
  dc.DrawText("12", PixelRect{0, 0, 64, 64}, kDtCenter);
  EXPECT_TRUE(image.isNull());
}

TEST(GdiDrawText, DefaultFontWhenNoneIsSelected) {
  QImage image = WhiteImage(64, 64);
  GdiDeviceContext dc(image);
  dc.SetTextColor(0);
  dc.DrawText("12", PixelRect{0, 0, 64, 64}, kDtCenter);
  EXPECT_GT(InkOf(image).count, 0);
}

}  // namespace
}  // namespace morvi

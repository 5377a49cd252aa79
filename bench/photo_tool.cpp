// The automatic panel and fill on photos, in one process: for each picture (BMP or JPEG) the
// calendar of basic.style on a 1920 x 1080 board the photo fills, with the automatic panel
// and with the fixed 60 %, measured by MeasureTextContrast; and the black pixels that
// placing the photo leaves (fill at each anchor, and the ratio kept) on a copy whose darkest
// tone is lifted to 20 % grey, so that no black pixel is the photo's own.
// Usage: morvi_photos STYLE PICTURE...   (bench/photo_contrast.sh runs it)

#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "compose/board.h"
#include "compose/calendar.h"
#include "compose/panel_contrast.h"
#include "compose/placement.h"
#include "holidays/holiday_table.h"
#include "pictures/picture.h"
#include "qt_text/qt_text_renderer.h"

using namespace morvi;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct Figures {
  int texts = 0, shortOf = 0, colourBound = 0;
  double meanPanel = 0;
};

Figures Calendar(const Picture& picture, const std::string& style, bool automatic) {
  Board board;
  board.Resize(kWidth, kHeight);
  PlacePicture(board, picture, PictureFit::Fill, 0);
  Style st;
  st.BoardWidth = kWidth;
  st.BoardHeight = kHeight;
  st.PanelPercent = 60;
  st.panelAuto = automatic;
  const PreparedCalendar calendar(SystemTextRenderer(), style, st, HolidayTable{},
                                  std::chrono::year{2027} / std::chrono::April / 15);
  std::vector<TextContrast> contrast;
  calendar.DrawOn(board, 0, &contrast);
  Figures f;
  std::map<std::size_t, int> panels;
  for (const TextContrast& c : contrast) {
    ++f.texts;
    if (c.ratio < kReadableContrast) ++(c.limit < kReadableContrast ? f.colourBound : f.shortOf);
    panels[c.month] = c.panelPercent;
  }
  for (const auto& [month, percent] : panels) f.meanPanel += percent;
  if (!panels.empty()) f.meanPanel /= static_cast<double>(panels.size());
  return f;
}

long Black(const Picture& picture, PictureFit fit, std::int16_t anchor) {
  Board board;
  board.Resize(kWidth, kHeight);
  PlacePicture(board, picture, fit, anchor);
  long black = 0;
  for (int y = 0; y < kHeight; ++y) {
    const std::uint32_t* row = std::as_const(board).Image().Row(y);
    for (int x = 0; x < kWidth; ++x) black += (row[x] & 0xFFFFFF) == 0;
  }
  return black;
}

// v -> 51 + v x 204 / 255 on every channel: ImageMagick's +level 20%.
Picture Lifted(const Picture& picture) {
  Picture lifted;
  lifted.Width = picture.Width;
  lifted.Height = picture.Height;
  lifted.image = picture.image.Copy();
  for (int y = 0; y < lifted.image.Height(); ++y) {
    std::uint32_t* row = lifted.image.Row(y);
    for (int x = 0; x < lifted.image.Width(); ++x) {
      auto up = [](int v) { return 51 + v * 204 / 255; };
      row[x] = qRgb(up(qRed(row[x])), up(qGreen(row[x])), up(qBlue(row[x])));
    }
  }
  return lifted;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: morvi_photos STYLE PICTURE...\n");
    return 2;
  }
  const std::string style = argv[1];
  std::printf(
      "picture\tauto: short\tauto: colour-bound\tauto: mean panel\t60 %%: short\t"
      "60 %%: colour-bound\tkept ratio: black\tfill: black (anchors 0-3)\n");
  int photos = 0, autoShort = 0, fixedShort = 0, texts = 0;
  long fillBlack = 0;
  double panelSum = 0;
  for (int i = 2; i < argc; ++i) {
    const PictureLoadResult loaded = LoadPicture(argv[i], kWidth, kHeight, false);
    if (loaded.error != PictureError::None) {
      std::fprintf(stderr, "%s: not read (%s)\n", argv[i], loaded.reason.c_str());
      continue;
    }
    const Figures a = Calendar(loaded.picture, style, true);
    const Figures f = Calendar(loaded.picture, style, false);
    const Picture lifted = Lifted(loaded.picture);
    const long kept = Black(lifted, PictureFit::KeepRatio, 0);
    long fills[4];
    for (std::int16_t anchor = 0; anchor < 4; ++anchor) {
      fills[anchor] = Black(lifted, PictureFit::Fill, anchor);
      fillBlack += fills[anchor];
    }
    std::printf("%s\t%d\t%d\t%.1f%%\t%d\t%d\t%ld\t%ld %ld %ld %ld\n", argv[i], a.shortOf,
                a.colourBound, a.meanPanel, f.shortOf, f.colourBound, kept, fills[0], fills[1],
                fills[2], fills[3]);
    std::fflush(stdout);
    ++photos;
    texts += a.texts;
    autoShort += a.shortOf;
    fixedShort += f.shortOf;
    panelSum += a.meanPanel;
  }
  std::printf(
      "\nphotos %d, texts %d; short of 4.5:1 where their colour allows it: automatic panel %d, "
      "fixed 60 %% %d; mean automatic panel %.1f %%; black pixels with fill %ld\n",
      photos, texts, autoShort, fixedShort, photos ? panelSum / photos : 0.0, fillBlack);
  return 0;
}

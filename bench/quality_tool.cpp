// Picture quality figures for bench/run.sh: places a picture the way a drop does (without
// the calendar), and measures detail, aliasing and side-by-side crops of the results.
//   morvi_quality place PICTURE WIDTH HEIGHT OUT.png [THREADS]
//   morvi_quality resample PICTURE WIDTH HEIGHT RUNS   median time of the resampling alone
//   morvi_quality zoneplate SIZE OUT.bmp
//   morvi_quality detail PICTURE.png            mean squared Laplacian of the luma
//   morvi_quality aliasing PICTURE.png PLATE    RMS where the plate's rings lie above Nyquist
//   morvi_quality crops OUT.png X Y W H SCALE LABEL=PICTURE.png ...

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "compose/board.h"
#include "compose/placement.h"
#include "compose/placement_resample.h"
#include "pictures/picture.h"

namespace {

using namespace morvi;

// The rectangle `r` of the board.
Rgb32View Within(Rgb32Image& board, const PixelRect& r) {
  return {board.Bits() + r.top * board.Stride() + r.left * 4, r.right - r.left, r.bottom - r.top,
          board.Stride()};
}

double Luma(QRgb p) { return 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p); }

int Place(const char* picture, int width, int height, const char* out, unsigned threads) {
  const auto start = std::chrono::steady_clock::now();
  PictureLoadResult loaded = LoadPicture(picture, width, height, true);
  if (loaded.error != PictureError::None) {
    std::fprintf(stderr, "cannot load %s: %s\n", picture, loaded.reason.c_str());
    return 1;
  }
  const auto decoded = std::chrono::steady_clock::now();
  Board board;
  if (!board.Resize(width, height)) return 1;
  if (threads == 0) {
    PlacePicture(board, loaded.picture, true, 0);
  } else {
    // The same placement with a fixed number of bands, for checking thread independence.
    const PixelRect r =
        PlacementRect(width, height, loaded.picture.Width, loaded.picture.Height, true, 0);
    board.Image().Fill(0xFF000000u);
    ResampleInto(loaded.picture.image.View(), Within(board.Image(), r), threads);
  }
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double decoding = std::chrono::duration<double>(decoded - start).count();
  std::printf("%s: decoded %dx%d in %.3f s, placed %dx%d in %.3f s\n", picture,
              loaded.picture.image.Width(), loaded.picture.image.Height(), decoding, width, height,
              took - decoding);
  const Rgb32Image& placed = board.Image();
  return QImage(placed.Bits(), placed.Width(), placed.Height(), placed.Stride(),
                QImage::Format_RGB32)
                 .save(out)
             ? 0
             : 1;
}

// Resampling alone: the median of `runs` resamplings of the decoded picture into a board.
int Resample(const char* picture, int width, int height, int runs) {
  PictureLoadResult loaded = LoadPicture(picture, width, height, true);
  if (loaded.error != PictureError::None) return 1;
  const PixelRect r =
      PlacementRect(width, height, loaded.picture.Width, loaded.picture.Height, true, 0);
  Board board;
  if (!board.Resize(width, height)) return 1;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ResampleInto(loaded.picture.image.View(), Within(board.Image(), r));
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%dx%d -> %dx%d: median %.4f s, fastest %.4f s\n", loaded.picture.image.Width(),
              loaded.picture.image.Height(), r.right - r.left, r.bottom - r.top,
              times[times.size() / 2], times.front());
  return 0;
}

int ZonePlate(int size, const char* out) {
  QImage plate(size, size, QImage::Format_RGB32);
  // Local frequency r / size cycles per px: the source's Nyquist at the edge.
  const double k = std::numbers::pi / size;
  for (int y = 0; y < size; ++y) {
    auto* row = reinterpret_cast<QRgb*>(plate.scanLine(y));
    for (int x = 0; x < size; ++x) {
      const double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
      const int v =
          static_cast<int>(std::lround(127.5 + 127.5 * std::cos(k * (dx * dx + dy * dy))));
      row[x] = qRgb(v, v, v);
    }
  }
  return plate.save(out) ? 0 : 1;
}

int Detail(const char* file) {
  const QImage image = QImage(file).convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return 1;
  double sum = 0;
  long n = 0;
  for (int y = 1; y + 1 < image.height(); ++y)
    for (int x = 1; x + 1 < image.width(); ++x) {
      const double l = 4 * Luma(image.pixel(x, y)) - Luma(image.pixel(x - 1, y)) -
                       Luma(image.pixel(x + 1, y)) - Luma(image.pixel(x, y - 1)) -
                       Luma(image.pixel(x, y + 1));
      sum += l * l;
      ++n;
    }
  std::printf("%.4f\n", sum / n);
  return 0;
}

// Pixels whose plate frequency lies 10 % or more above the output's Nyquist should be flat
// grey; their RMS deviation from it is what folded back.
int Aliasing(const char* file, int plate) {
  const QImage image = QImage(file).convertToFormat(QImage::Format_RGB32);
  if (image.isNull() || image.width() != image.height()) return 1;
  const int n = image.width();
  const double scale = static_cast<double>(plate) / n;
  const double nyquist = 0.5 / scale;  // cycles per plate px
  double squares = 0;
  long count = 0;
  for (int y = 4; y < n - 4; ++y)
    for (int x = 4; x < n - 4; ++x) {
      const double r = std::hypot((x + 0.5) * scale - plate / 2.0, (y + 0.5) * scale - plate / 2.0);
      if (r / plate < 1.1 * nyquist || r > plate / 2.0) continue;
      const double d = Luma(image.pixel(x, y)) - 127.5;
      squares += d * d;
      ++count;
    }
  std::printf("%.3f\n", std::sqrt(squares / count));
  return 0;
}

// Crops of several pictures side by side, enlarged by repeating pixels, each labelled.
int Crops(int argc, char** argv) {
  const char* out = argv[2];
  const int x = std::atoi(argv[3]), y = std::atoi(argv[4]), w = std::atoi(argv[5]),
            h = std::atoi(argv[6]), scale = std::atoi(argv[7]);
  const int count = argc - 8;
  QImage sheet(count * (w * scale + 8), h * scale + 24, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  for (int i = 0; i < count; ++i) {
    const std::string arg = argv[8 + i];
    const auto eq = arg.find('=');
    const QString label = QString::fromStdString(arg.substr(0, eq));
    const QImage picture(QString::fromStdString(arg.substr(eq + 1)));
    const QImage crop = picture.copy(x, y, w, h).scaled(w * scale, h * scale);
    const int left = i * (w * scale + 8);
    painter.drawImage(left, 24, crop);
    painter.setPen(Qt::black);
    painter.drawText(left + 4, 17, label);
  }
  painter.end();
  return sheet.save(out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "place" && argc >= 6)
    return Place(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5],
                 argc > 6 ? static_cast<unsigned>(std::atoi(argv[6])) : 0u);
  if (command == "resample" && argc == 6)
    return Resample(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  if (command == "zoneplate" && argc == 4) return ZonePlate(std::atoi(argv[2]), argv[3]);
  if (command == "detail" && argc == 3) return Detail(argv[2]);
  if (command == "aliasing" && argc == 4) return Aliasing(argv[2], std::atoi(argv[3]));
  if (command == "crops" && argc >= 9) return Crops(argc, argv);
  std::fprintf(stderr, "usage: see the head of bench/quality_tool.cpp\n");
  return 2;
}

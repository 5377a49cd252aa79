#include "qt_text/gdi_text.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPen>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace morvi {
namespace {

// Installed stand-ins, best first. The IPA faces have the advance widths of the Windows faces
// they stand for; the others are there for systems without them.
const QStringList& GothicFaces() {
  static const QStringList faces{"IPAGothic",        "IPAexGothic", "Noto Sans Mono CJK JP",
                                 "Noto Sans CJK JP", "VL Gothic",   "TakaoGothic"};
  return faces;
}
const QStringList& PGothicFaces() {
  static const QStringList faces{"IPAPGothic", "IPAexGothic",  "Noto Sans CJK JP",
                                 "VL PGothic", "TakaoPGothic", "IPAGothic"};
  return faces;
}
const QStringList& MinchoFaces() {
  static const QStringList faces{"IPAMincho", "IPAexMincho", "Noto Serif CJK JP", "TakaoMincho",
                                 "IPAGothic"};
  return faces;
}
const QStringList& PMinchoFaces() {
  static const QStringList faces{"IPAPMincho",   "IPAexMincho", "Noto Serif CJK JP",
                                 "TakaoPMincho", "IPAMincho",   "IPAPGothic"};
  return faces;
}

// The MS faces have a cell exactly one em high: ascent 220 and descent 36 of 256 units. GDI
// makes a font of lfHeight 14 with a 14 px em from them, digits 7 px wide. The IPA stand-ins
// have a cell of 1.076 em, so sizing them by their own cell would make the digits 7 % smaller
// than the Windows face's; they are sized by the Windows face's cell instead and put on its
// baseline. For the other Windows faces the stand-in's own cell is used.
constexpr double kMsAscent = 220.0 / 256;
constexpr double kMsDescent = 36.0 / 256;

struct WindowsFace {
  const char* name;  // UTF-8, compared without regard to letter case
  const QStringList& (*standIns)();
  bool msMetrics;
};

const WindowsFace kWindowsFaces[] = {
    {"ＭＳ ゴシック", GothicFaces, true},    {"MS Gothic", GothicFaces, true},
    {"ＭＳ Ｐゴシック", PGothicFaces, true}, {"MS PGothic", PGothicFaces, true},
    {"MS UI Gothic", PGothicFaces, true},    {"ＭＳ 明朝", MinchoFaces, true},
    {"MS Mincho", MinchoFaces, true},        {"ＭＳ Ｐ明朝", PMinchoFaces, true},
    {"MS PMincho", PMinchoFaces, true},      {"メイリオ", PGothicFaces, false},
    {"Meiryo", PGothicFaces, false},         {"Meiryo UI", PGothicFaces, false},
    {"游ゴシック", PGothicFaces, false},     {"Yu Gothic", PGothicFaces, false},
    {"Yu Gothic UI", PGothicFaces, false},   {"游明朝", PMinchoFaces, false},
    {"Yu Mincho", PMinchoFaces, false},
};
const WindowsFace& kFallbackFace = kWindowsFaces[0];  // "ＭＳ ゴシック"

const WindowsFace* FindWindowsFace(const QString& name) {
  for (const WindowsFace& face : kWindowsFaces) {
    if (QString::compare(name, QString::fromUtf8(face.name), Qt::CaseInsensitive) == 0) {
      return &face;
    }
  }
  return nullptr;
}

bool WritesJapanese(const QString& family) {
  return QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese);
}

void SetMetricsOf(const QString& family, FaceChoice& face) {
  QFont font(family);
  font.setPixelSize(GdiFont::kReferencePx);
  const QFontMetricsF metrics(font);
  face.ascentPerEm = metrics.ascent() / GdiFont::kReferencePx;
  face.descentPerEm = metrics.descent() / GdiFont::kReferencePx;
  if (!(face.ascentPerEm + face.descentPerEm > 0)) {
    face.ascentPerEm = kMsAscent;
    face.descentPerEm = kMsDescent;
  }
}

FaceChoice StandIn(const WindowsFace& windows) {
  FaceChoice face;
  face.substitute = true;
  // Through the substitution table, as any QFont of this name resolves.
  face.family = QFontInfo(QFont(QString::fromUtf8(windows.name))).family();
  if (!WritesJapanese(face.family)) {
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    if (!japanese.isEmpty()) face.family = japanese.front();
  }
  if (windows.msMetrics) {
    face.known = true;
    face.ascentPerEm = kMsAscent;
    face.descentPerEm = kMsDescent;
  } else {
    SetMetricsOf(face.family, face);
  }
  return face;
}

// Qt weight and italic of the installed styles of a family.
struct StyleWeights {
  std::vector<int> upright, italic;
};
StyleWeights WeightsOf(const QString& family) {
  StyleWeights weights;
  for (const QString& style : QFontDatabase::styles(family)) {
    const int weight = QFontDatabase::weight(family, style);
    const bool slanted = QFontDatabase::font(family, style, 12).style() != QFont::StyleNormal;
    (slanted ? weights.italic : weights.upright).push_back(weight);
  }
  return weights;
}

// The installed weight nearest to the one asked for (900 at most), lighter on a tie.
int NearestWeight(const std::vector<int>& available, int wanted) {
  if (available.empty()) return QFont::Normal;
  wanted = std::min(wanted, static_cast<int>(QFont::Black));
  int best = available.front();
  for (int w : available) {
    if (std::abs(w - wanted) < std::abs(best - wanted) ||
        (std::abs(w - wanted) == std::abs(best - wanted) && w < best)) {
      best = w;
    }
  }
  return best;
}

// Slant of a synthesised italic (x shift per unit of height above the baseline), the same as
// FreeType's synthetic oblique.
constexpr double kItalicShear = 0x0366A / 65536.0;

}  // namespace

void InstallFaceSubstitutions() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const WindowsFace& face : kWindowsFaces) {
      QFont::insertSubstitutions(QString::fromUtf8(face.name), face.standIns());
    }
  });
}

FaceChoice ResolveFace(const std::string& faceName) {
  InstallFaceSubstitutions();
  const QString name = QString::fromStdString(faceName);
  if (const WindowsFace* windows = FindWindowsFace(name)) return StandIn(*windows);
  if (!name.isEmpty() && QFontDatabase::hasFamily(name)) {
    FaceChoice face;
    face.family = QFontInfo(QFont(name)).family();
    SetMetricsOf(face.family, face);
    return face;
  }
  // Not installed: fontconfig would pick a Latin face without kana or kanji.
  return StandIn(kFallbackFace);
}

GdiFont::GdiFont(const LogFont& logFont) : log_(logFont), face_(ResolveFace(logFont.faceName)) {
  double cellPerEm = face_.ascentPerEm + face_.descentPerEm;
  if (!(cellPerEm > 0)) cellPerEm = 1;
  if (log_.lfHeight > 0) {
    em_ = log_.lfHeight / cellPerEm;
  } else if (log_.lfHeight < 0) {
    em_ = -static_cast<double>(log_.lfHeight);
  } else {
    em_ = kDefaultCellPx / cellPerEm;
  }

  // Weight: the nearest installed weight, and what is left above it made up by stroking the
  // outline; 1200 on a face with only a regular weight strokes em / 12 (Qt's and FreeType's
  // synthetic bold add about em / 24).
  const int wanted = log_.lfWeight <= 0 ? kFwNormal : std::min(log_.lfWeight, kFwCalendarBold);
  const StyleWeights weights = WeightsOf(face_.family);
  const bool realItalic = log_.lfItalic && !weights.italic.empty();
  const int weight = NearestWeight(realItalic ? weights.italic : weights.upright, wanted);
  if (wanted > weight) embolden_ = em_ * (wanted - weight) / 800.0 / 12.0;
  if (log_.lfItalic && !realItalic) shear_ = kItalicShear;

  reference_ = QFont(face_.family);
  reference_.setPixelSize(kReferencePx);
  reference_.setWeight(static_cast<QFont::Weight>(weight));
  reference_.setItalic(realItalic);
  reference_.setKerning(false);
  reference_.setHintingPreference(QFont::PreferNoHinting);

  if (log_.lfWidth != 0 && em_ > 0) {
    const double natural = QFontMetricsF(reference_).averageCharWidth() * Scale();
    if (natural > 0) stretchX_ = std::abs(static_cast<double>(log_.lfWidth)) / natural;
  }
}

double GdiFont::AverageCharWidthPx() const {
  return QFontMetricsF(reference_).averageCharWidth() * Scale() * stretchX_;
}

const GdiFont::Outline& GdiFont::OutlineOf(const QString& text) const {
  // Only read once every text is made, so that bands on several threads may look up at once.
  if (const auto it = outlines_.constFind(text); it != outlines_.cend()) return *it;
  Outline outline;
  outline.path.addText(0, 0, reference_, text);
  outline.advance = QFontMetricsF(reference_).horizontalAdvance(text);
  return *outlines_.insert(text, outline);
}

QTransform GdiFont::ToBoard(double x, double baseline) const {
  return QTransform(1, 0, -shear_, 1, 0, 0) * QTransform::fromScale(Scale() * stretchX_, Scale()) *
         QTransform::fromTranslate(x, baseline);
}

GdiDeviceContext::GdiDeviceContext(QImage& image) : GdiDeviceContext(image, 0, image.height()) {}

GdiDeviceContext::GdiDeviceContext(QImage& image, std::int32_t top, std::int32_t bottom)
    : image_(image), top_(std::max(top, 0)), bottom_(std::min(bottom, image.height())) {
  if (image_.isNull()) return;  // nothing to draw on; DrawText does nothing
  painter_.begin(&image_);
  painter_.setRenderHint(QPainter::Antialiasing);
}

void GdiDeviceContext::SetTextColor(std::int32_t colorRef) {
  const auto c = static_cast<std::uint32_t>(colorRef);
  color_ = QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

const GdiFont* GdiDeviceContext::SelectFont(const GdiFont* font) {
  const GdiFont* previous = font_;
  font_ = font;
  return previous;
}

const GdiFont& GdiDeviceContext::Current() const {
  if (font_) return *font_;
  if (!defaultFont_) defaultFont_.emplace(LogFont{0, 0, kFwNormal, false, ""});
  return *defaultFont_;
}

void GdiDeviceContext::DrawText(std::string_view text, const PixelRect& rect, std::uint32_t flags) {
  const GdiFont& font = Current();
  if (!painter_.isActive() || text.empty() || !font.Drawable()) return;

  // Clipped to the rectangle (right and bottom exclusive) and to the image.
  const std::int64_t clipLeft = std::max<std::int64_t>(rect.left, 0);
  const std::int64_t clipTop = std::max<std::int64_t>(rect.top, top_);
  const std::int64_t clipRight = std::min<std::int64_t>(rect.right, image_.width());
  const std::int64_t clipBottom = std::min<std::int64_t>(rect.bottom, bottom_);
  if (clipLeft >= clipRight || clipTop >= clipBottom) return;
  const QRect clip(static_cast<int>(clipLeft), static_cast<int>(clipTop),
                   static_cast<int>(clipRight - clipLeft), static_cast<int>(clipBottom - clipTop));

  const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const GdiFont::Outline& outline = font.OutlineOf(qtext);
  const double width = static_cast<double>(rect.right) - rect.left;
  const double height = static_cast<double>(rect.bottom) - rect.top;
  const double extent = outline.advance * font.Scale() * font.StretchX();

  // Whole pixels, as GDI places text: centred across (DT_CENTER), and at the top of the
  // rectangle or centred down it (DT_SINGLELINE | DT_VCENTER).
  double x = rect.left;
  if (flags & kDtCenter) x += std::floor((width - extent) / 2);
  double cellTop = rect.top;
  if ((flags & kDtSingleLine) && (flags & kDtVCenter)) {
    cellTop += std::floor((height - font.CellHeightPx()) / 2);
  }
  const double baseline = cellTop + std::round(font.AscentPx());

  const QPainterPath path = font.ToBoard(x, baseline).map(outline.path);
  const double pen = font.EmboldenPx();
  if (!path.controlPointRect().adjusted(-pen, -pen, pen, pen).intersects(QRectF(clip))) return;

  painter_.setClipRect(clip);
  painter_.fillPath(path, color_);
  if (pen > 0) {
    painter_.strokePath(path, QPen(color_, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  }
}

}  // namespace morvi

#include "dialogs/ui_metrics.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

namespace morvi {

QFont UiFont(int pixelSize) {
  // IPAPGothic has the metrics of the Windows proportional gothic the layouts were drawn with.
  // One family name (style sheets keep only the first of a list); the others stand in for it.
  QFont::insertSubstitutions(QStringLiteral("IPAPGothic"),
                             QStringList{"IPAGothic", "Noto Sans CJK JP"});
  QFont font(QStringLiteral("IPAPGothic"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  return font;
}

void EtchedFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics metrics(font());
  const int top = metrics.height() / 2;  // the line runs through the caption's middle
  const QRect box = rect().adjusted(0, top, -2, -2);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(box);
  painter.setPen(palette().color(QPalette::Light));
  painter.drawRect(box.translated(1, 1));
  if (title().isEmpty()) return;
  const QRect caption(6, 0, metrics.horizontalAdvance(title()), metrics.height());
  painter.fillRect(caption, palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(caption, Qt::AlignLeft | Qt::AlignTop, title());
}

QString ToQt(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

QLabel* MakeLabel(QWidget* parent, const std::string& text, QRect rect) {
  auto* label = new QLabel(ToQt(text), parent);
  label->setGeometry(rect);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setTextFormat(Qt::PlainText);
  return label;
}

void SetTextColor(QWidget* widget, QColor color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

QFrame* MakeLine(QWidget* parent, int x1, int y1, int x2, int y2, QColor color) {
  auto* line = new QFrame(parent);
  line->setGeometry(Px(x1), Px(y1), Px(x2) - Px(x1) + 1, Px(y2) - Px(y1) + 1);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, color);
  line->setPalette(palette);
  return line;
}

}  // namespace morvi

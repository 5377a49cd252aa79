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

}  // namespace morvi

#include "dialogs/ui_metrics.h"

#include <QStringList>

namespace morvi {

QFont UiFont(int pixelSize) {
  QFont font;
  // IPAPGothic has the metrics of the Windows proportional gothic the layouts were drawn with.
  font.setFamilies(QStringList{"IPAPGothic", "IPAGothic", "Noto Sans CJK JP"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  return font;
}

QString ToQt(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

}  // namespace morvi

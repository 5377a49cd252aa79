#pragma once
// Shared look of the program's windows: the fixed layouts are given in twips, the window
// font is a Japanese UI face, and texts keep CR LF line breaks until they reach a widget.

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QRect>
#include <QString>
#include <string>

namespace morvi {

// 15 twips to a pixel at 96 dpi; Qt scales these device-independent pixels on high-DPI screens.
constexpr int Px(int twips) { return twips / 15; }
constexpr QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(Px(left), Px(top), Px(width), Px(height));
}

// The window font: a proportional Japanese gothic at 12 px (9 points at 96 dpi), the size the
// fixed layouts were made for. `pixelSize` for the few larger texts.
QFont UiFont(int pixelSize = 12);

// A frame drawn as an etched line with its caption standing on the top line, the classic
// look the fixed layouts assume; the children's positions count from the frame's corner.
// Painted here rather than through a style sheet, which would reset the children's font.
class EtchedFrame : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A UTF-8 text with CR LF line breaks as Qt shows it (LF only).
QString ToQt(const std::string& text);

// A label of plain text (never read as markup), aligned top-left in `rect`.
QLabel* MakeLabel(QWidget* parent, const std::string& text, QRect rect);
void SetTextColor(QWidget* widget, QColor color);
// A 1 px line of one colour between two points in twips (horizontal or vertical).
QFrame* MakeLine(QWidget* parent, int x1, int y1, int x2, int y2, QColor color);

}  // namespace morvi

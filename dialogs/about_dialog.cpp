#include "dialogs/about_dialog.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <utility>

#include "app/messages.h"
#include "dialogs/message_box.h"
#include "dialogs/ui_metrics.h"
#include "output/desktop_linux.h"

namespace morvi {
std::string VersionText() {
  return "Ver  " + std::to_string(MORVI_VERSION_MAJOR) + "." + std::to_string(MORVI_VERSION_MINOR) +
         "." + std::to_string(MORVI_VERSION_PATCH);
}

frmAbout::frmAbout(WebOpener openWebPage)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      openWebPage_(std::move(openWebPage)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setFont(UiFont());
  setWindowTitle(QString::fromUtf8(messages::kCaption) + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報"));
  // The client area's top-left corner at (2340, 1935) twips from the primary monitor's corner,
  // which is not the corner of the whole desktop when monitors lie left of or above it.
  const QScreen* primary = QGuiApplication::primaryScreen();
  setGeometry(TwipsRect(2340, 1935, 5730, 3480)
                  .translated(primary ? primary->geometry().topLeft() : QPoint()));
  setFixedSize(Px(5730), Px(3480));

  fraArea_ = new EtchedFrame(this);
  fraArea_->setGeometry(TwipsRect(120, 120, 5415, 2775));

  picIcon_ = new QLabel(fraArea_);
  picIcon_->setGeometry(TwipsRect(120, 480, 480, 480));
  // Drawn from the icon size that matches the screen's scaling (48 px at 1.5x, 256 px scaled
  // down at 2x), so it stays sharp where a 32 px picture would be blown up.
  QIcon icon;
  for (int size : {16, 32, 48, 256})
    icon.addFile(QStringLiteral(":/morvi/icons/morvi-%1.png").arg(size), QSize(size, size));
  picIcon_->setPixmap(icon.pixmap(QSize(Px(480), Px(480)), devicePixelRatioF()));

  lblTitle_ = MakeLabel(fraArea_, messages::kCaption, TwipsRect(840, 360, 3885, 480));
  lblTitle_->setFont(UiFont(19));  // 14.25 points at 96 dpi
  lblVersion_ = MakeLabel(fraArea_, VersionText(), TwipsRect(840, 480, 3885, 225));
  lblVersion_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  lblDescription_ = MakeLabel(
      fraArea_,
      "カレンダー付きの画像をドラッグ＆ドロップすることにより簡単に作成することができます。\r\n"
      "また、壁紙にも自動で登録できます。\r\n"
      "デザインもお好みでカスタマイズできます。",
      TwipsRect(840, 960, 4245, 810));
  lblDescription_->setWordWrap(true);
  SetTextColor(lblDescription_, Qt::black);

  MakeLine(fraArea_, 120, 1920, 5280, 1920, QColor(0x60, 0x60, 0x60));
  MakeLine(fraArea_, 120, 1935, 5280, 1935, Qt::white);

  lblDsp_[0] = MakeLabel(fraArea_, "広告主募集", TwipsRect(840, 2040, 4335, 375));
  lblDsp_[1] = MakeLabel(fraArea_, std::string("作者ホームページ\r\n") + kHomePageUrl,
                         TwipsRect(840, 2280, 4335, 375));
  SetTextColor(lblDsp_[1], QColor(0x00, 0x80, 0x00));
  // Two lines of the window font need a pixel more than the 25 px the layout gives, and the
  // address would lose the tails of its p and j. The label is transparent and nothing lies
  // below it, so it grows downwards to what its text needs; its place stays as laid out.
  for (QLabel* link : lblDsp_) {
    const QRect needed = QFontMetrics(link->font())
                             .boundingRect(QRect(0, 0, link->width(), 1 << 16),
                                           static_cast<int>(link->alignment()), link->text());
    if (needed.height() > link->height()) link->resize(link->width(), needed.height());
  }
  for (QLabel* link : lblDsp_) {
    link->setCursor(Qt::PointingHandCursor);
    link->installEventFilter(this);
  }

  cmdOK_ = new QPushButton(QStringLiteral("閉じる"), this);
  cmdOK_->setGeometry(TwipsRect(4440, 3000, 1095, 375));
  connect(cmdOK_, &QPushButton::clicked, this, &QDialog::close);
}

void frmAbout::OpenHomePage() {
  const bool opened = openWebPage_ ? openWebPage_(kHomePageUrl) : OpenWebPage(kHomePageUrl);
  if (!opened)
    ShowMessageBox(this, MessageIcon::Error,
                   std::string(messages::kWebPageFailed) + messages::kNewLine + kHomePageUrl);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
      (watched == lblDsp_[0] || watched == lblDsp_[1])) {
    OpenHomePage();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace morvi

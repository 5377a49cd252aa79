#include "dialogs/message_box.h"

#include <QMessageBox>

#include "dialogs/ui_metrics.h"

namespace morvi {

void ShowMessageBox(QWidget* parent, MessageIcon icon, const std::string& text) {
  QMessageBox::Icon qtIcon = QMessageBox::Information;
  if (icon == MessageIcon::Warning) qtIcon = QMessageBox::Warning;
  if (icon == MessageIcon::Error) qtIcon = QMessageBox::Critical;
  QMessageBox box(qtIcon, QString::fromUtf8(messages::kCaption), ToQt(text), QMessageBox::Ok,
                  parent);
  box.setTextFormat(Qt::PlainText);  // file names are never markup
  box.exec();
}

}  // namespace morvi

#include "dialogs/save_option_dialog.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <utility>

#include "dialogs/message_box.h"
#include "dialogs/ui_metrics.h"

namespace morvi {
frmSaveOption::frmSaveOption(Settings& settings, std::string settingsPath, QWidget* parent,
                             Reporter report)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      settings_(settings),
      settingsPath_(std::move(settingsPath)),
      report_(std::move(report)) {
  setWindowTitle(QStringLiteral("ｵﾌﾟｼｮﾝ設定"));
  setFont(UiFont());
  setFixedSize(Px(5055), Px(2715));
  setModal(true);

  cmdStore_ = new QPushButton(QStringLiteral("登録"), this);
  cmdStore_->setGeometry(TwipsRect(120, 2280, 1335, 375));
  cmdClose_ = new QPushButton(QStringLiteral("閉じる"), this);
  cmdClose_->setGeometry(TwipsRect(3600, 2280, 1335, 375));
  for (QPushButton* button : {cmdStore_, cmdClose_}) button->setAutoDefault(false);
  connect(cmdStore_, &QPushButton::clicked, this, [this] { OnFunction(1); });
  connect(cmdClose_, &QPushButton::clicked, this, [this] { OnFunction(12); });

  picArea_ = new QWidget(this);
  picArea_->setGeometry(TwipsRect(120, 120, 4815, 1935));

  lblDsp_[0] = MakeLabel(picArea_, "画像種類", TwipsRect(120, 120, 855, 255));
  auto* group = new QButtonGroup(this);
  const char* const types[] = {"BMP", "JPEG", "PING"};
  for (int i = 0; i < 3; ++i) {
    optSaveType_[i] = new QRadioButton(QString::fromUtf8(types[i]), picArea_);
    optSaveType_[i]->setGeometry(TwipsRect(1080 + 1080 * i, 120, 975, 255));
    group->addButton(optSaveType_[i], i);
  }
  lblDsp_[1] = MakeLabel(picArea_, "※壁紙にするには、「BMP」を選択してください",
                         TwipsRect(1080, 480, 3495, 255));
  lblDsp_[7] =
      MakeLabel(picArea_, "※携帯用は、「JPEG」を選択してください", TwipsRect(1080, 720, 3495, 255));
  lblDsp_[2] = MakeLabel(picArea_, "品質", TwipsRect(120, 1140, 855, 255));
  lblDsp_[3] = MakeLabel(picArea_, "きたない", TwipsRect(1080, 1140, 855, 255));
  hscQuality_ = new QScrollBar(Qt::Horizontal, picArea_);
  hscQuality_->setGeometry(TwipsRect(1800, 1080, 2295, 255));
  hscQuality_->setRange(10, 100);
  hscQuality_->setSingleStep(10);
  hscQuality_->setPageStep(10);
  hscQuality_->setValue(50);
  lblDsp_[4] = MakeLabel(picArea_, "きれい", TwipsRect(4200, 1140, 615, 255));
  lblDsp_[5] = MakeLabel(picArea_, "※「JPEG」「PING」のみ。", TwipsRect(1080, 1440, 3495, 255));
  lblDsp_[6] = MakeLabel(picArea_, "※品質をあげると、容量も大きくなります",
                         TwipsRect(1080, 1740, 3495, 255));

  ShowOptions();
  connect(hscQuality_, &QScrollBar::valueChanged, this, [this] { OnQualityChange(); });
}

QPushButton* frmSaveOption::cmdFunction(int index) const {
  return index == 1 ? cmdStore_ : index == 12 ? cmdClose_ : nullptr;
}

QRadioButton* frmSaveOption::optSaveType(int index) const { return optSaveType_.at(index); }

void frmSaveOption::ShowOptions() {
  const int type =
      settings_.PictureType == 1 || settings_.PictureType == 2 ? settings_.PictureType : 0;
  optSaveType_[type]->setChecked(true);
  // A hand-edited Quality outside 10..100 shows at the nearer end; "登録" then stores that.
  hscQuality_->setValue(settings_.Quality);
}

void frmSaveOption::StoreOptions() {
  settings_.PictureType = optSaveType_[1]->isChecked() ? 1 : optSaveType_[2]->isChecked() ? 2 : 0;
  settings_.Quality = static_cast<std::int16_t>(hscQuality_->value());
  const WriteResult saved = SaveSettings(settingsPath_, settings_);
  if (!saved.ok) {
    std::string text =
        std::string(messages::kSettingsNotSaved) + messages::kNewLine + settingsPath_;
    if (const std::string why = messages::WriteFailureText(saved); !why.empty())
      text += messages::kNewLine + why;
    if (report_)
      report_(this, MessageIcon::Warning, text);
    else
      ShowMessageBox(this, MessageIcon::Warning, text);
  }
}

void frmSaveOption::OnFunction(int index) {
  if (index == 1) {
    StoreOptions();
    accept();
  } else {
    reject();
  }
}

void frmSaveOption::OnQualityChange() {
  if (isVisible()) cmdStore_->setFocus();
}

}  // namespace morvi

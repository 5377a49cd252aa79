#pragma once
// frmSaveOption: the modal image options dialog. It edits Settings.PictureType and
// Settings.Quality; "登録" stores them and rewrites the settings file, "閉じる" and the close
// box store nothing.

#include <QDialog>
#include <array>
#include <functional>
#include <string>

#include "app/messages.h"
#include "profiles/settings.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace morvi {

class frmSaveOption : public QDialog {
 public:
  // Shows a failure to the user (the settings file could not be written).
  using Reporter = std::function<void(QWidget* parent, MessageIcon, const std::string&)>;

  // Built afresh from `settings` at every opening (ShowOptions runs here, before the dialog is
  // visible). `settings` must outlive the dialog. An empty `report` shows message boxes.
  frmSaveOption(Settings& settings, std::string settingsPath, QWidget* parent = nullptr,
                Reporter report = {});

  void ShowOptions();
  void StoreOptions();

  QPushButton* cmdFunction(int index) const;   // 1 "登録", 12 "閉じる"
  QRadioButton* optSaveType(int index) const;  // 0 BMP, 1 JPEG, 2 PNG ("PING")
  QScrollBar* hscQuality() const { return hscQuality_; }
  QLabel* lblDsp(int index) const { return lblDsp_.at(index); }
  QWidget* picArea() const { return picArea_; }

 private:
  void OnFunction(int index);
  void OnQualityChange();

  Settings& settings_;
  std::string settingsPath_;
  Reporter report_;
  QPushButton* cmdStore_ = nullptr;  // cmdFunction(1)
  QPushButton* cmdClose_ = nullptr;  // cmdFunction(12)
  QWidget* picArea_ = nullptr;
  std::array<QRadioButton*, 3> optSaveType_{};
  QScrollBar* hscQuality_ = nullptr;
  std::array<QLabel*, 8> lblDsp_{};
};

}  // namespace morvi

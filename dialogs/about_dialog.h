#pragma once
// frmAbout: the version information dialog. Modeless and without an owner, so it may outlive
// the main window; the program runs until it is closed too.

#include <QDialog>
#include <array>
#include <functional>
#include <string>

class QGroupBox;
class QLabel;
class QPushButton;

namespace morvi {

// The author's home page: the one place that names it.
inline constexpr const char* kHomePageUrl = "https://morvi.example.jp/";

// "Ver  " and the program's version, major.minor.revision.
std::string VersionText();

class frmAbout : public QDialog {
 public:
  // Opens an http/https address in the browser; false when it could not.
  using WebOpener = std::function<bool(const std::string& url)>;

  // Deletes itself when closed. An empty `openWebPage` uses the desktop's browser.
  explicit frmAbout(WebOpener openWebPage = {});

  // What a click on either link line does.
  void OpenHomePage();

  QLabel* lblTitle() const { return lblTitle_; }
  QLabel* lblVersion() const { return lblVersion_; }
  QLabel* lblDescription() const { return lblDescription_; }
  QLabel* lblDsp(int index) const { return lblDsp_.at(index); }
  QLabel* picIcon() const { return picIcon_; }
  QPushButton* cmdOK() const { return cmdOK_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WebOpener openWebPage_;
  QGroupBox* fraArea_ = nullptr;
  QLabel* picIcon_ = nullptr;
  QLabel* lblTitle_ = nullptr;
  QLabel* lblVersion_ = nullptr;
  QLabel* lblDescription_ = nullptr;
  std::array<QLabel*, 2> lblDsp_{};
  QPushButton* cmdOK_ = nullptr;
};

}  // namespace morvi

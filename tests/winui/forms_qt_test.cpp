// The forms' table against the Qt windows, offscreen: every control the Qt window shows
// stands where the table puts it and shows the table's text, so that the Win32 window, held
// to the same table under Wine, matches the Qt window to the pixel.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QString>
#include <chrono>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/startup.h"
#include "dialogs/about_dialog.h"
#include "dialogs/save_option_dialog.h"
#include "dialogs/ui_metrics.h"
#include "tests/app/app_test_support.h"
#include "tests/support/qt_environment.h"
#include "tests/support/test_support.h"
#include "winui/forms.h"

// Holds three Qt windows to the forms' tables through ExpectTheTable. Each test builds its window
// and passes a lookup that turns a table entry into the live widget; ExpectTheTable then walks the
// table and compares place, text and tip, with InForm and ToQRect giving both sides as rectangles
// in the window's coordinates. A null from the lookup skips the entry, so what a lookup does with
// an unknown name decides how strict its test is. Qt needs the application object before the first
// widget is made.
MORVI_QT_TEST_ENVIRONMENT(QApplication);

namespace morvi::test {
namespace {

using forms::Control;
using forms::Form;
using forms::Kind;

// mapTo adds up the offsets of the parents in between, so a control inside a group box is measured
// from the window's corner, not the box's. `form` must be a parent of `widget` at some level.
QRect InForm(const QWidget* widget, const QWidget* form) {
  return QRect(widget->mapTo(form, QPoint(0, 0)), widget->size());
}

QRect ToQRect(const forms::PixelRect& r) { return QRect(r.left, r.top, r.width, r.height); }

// The text a widget shows, line breaks as the table writes them.
std::string TextOf(const QWidget* widget) {
  // A failed cast gives null and leaves the text as it was; check boxes, radio buttons and push
  // buttons all pass as QAbstractButton. Other kinds, such as a line edit or a combo box, yield an
  // empty string.
  QString text;
  if (auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
  if (auto* frame = qobject_cast<const QGroupBox*>(widget)) text = frame->title();
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return text.toStdString();
}

// Every control of `form` that `widgetOf` finds stands at its table place with its text.
template <class WidgetOf>
void ExpectTheTable(const Form& form, const QWidget& window, WidgetOf widgetOf) {
  EXPECT_EQ(window.size(), QSize(forms::Pixels(form.width), forms::Pixels(form.height)));
  if (form.caption) {
    EXPECT_EQ(window.windowTitle().toStdString(), form.caption);
  }
  int found = 0;
  for (const Control& control : form.controls) {
    const QWidget* widget = widgetOf(control);
    if (!widget) continue;
    ++found;
    SCOPED_TRACE(forms::Label(control));
    EXPECT_EQ(InForm(widget, &window), ToQRect(forms::PixelsInForm(form, control)));
    if (control.text) {
      EXPECT_EQ(TextOf(widget), control.text);
    }
    // Unlike a null text, which is not compared, a null tip is a claim: the widget must then have
    // no tool tip.
    EXPECT_EQ(widget->toolTip().toStdString(), control.tip ? control.tip : "");
  }
  // Up to half the entries may be skipped: of 10 controls, 5 found pass (10 >= 10) and 4 fail (8 <
  // 10). Without this, a lookup that returned only nulls would pass with no control compared.
  EXPECT_GE(2 * found, static_cast<int>(form.controls.size()));  // the lookup works
}

TEST(FormsTable, IsTheQtMainWindow) {
  TempDir app, docs;
  WriteStyle(app / "a.style", "Alpha", "作者A", "説明A", kSmallLayout);
  AppState state;
  using namespace std::chrono_literals;
  InitApplication(state, LayoutBeside(app.path().string()), 2027y / std::chrono::April / 15d);
  EventLog log;
  RecordingReporter reporter{log};
  RecordingDesktop desktop{log};
  MainWindowServices services;
  services.reporter = &reporter;
  services.desktop = &desktop;
  services.documentsFolder = [&docs] { return docs.path().string(); };
  services.today = [] { return std::chrono::year_month_day{}; };
  services.screenSize = [] { return QSize(200, 180); };
  services.monitors = [] { return MonitorLayout{}; };
  // The window is handed pointers to the reporter and the desktop and a lambda that refers to
  // docs, so it is made last and destroyed first.
  frmMain w(state, services);
  ExpectTheTable(forms::MainForm(), w, [&w](const Control& c) -> const QWidget* {
    const std::string name = c.name;
    const int i = c.index;
    if (name == "lblDrop") return w.lblDrop();
    if (name == "lblInfo") return w.lblInfo(i);
    if (name == "frmArea") return w.frmArea(i);
    if (name == "cmdSaveOption") return w.cmdSaveOption();
    if (name == "cmdHelp") return w.cmdHelp();
    if (name == "cmdMobile") return w.cmdMobile();
    if (name == "cmdOK") return w.cmdOK();
    if (name == "lblDsp") return w.lblDsp(i);
    if (name == "txtInput") return w.txtInput(i);
    if (name == "lblTrans") return w.lblTrans();
    if (name == "vscTrans") return w.vscTrans();
    if (name == "chkRate") return w.chkRate();
    if (name == "cmbDrawPoint") return w.cmbDrawPoint();
    if (name == "chkWallpaper") return w.chkWallpaper();
    if (name == "chkPreview") return w.chkPreview();
    if (name == "shpLine") return w.shpLine(i);
    if (name == "cmbStyle") return w.cmbStyle();
    if (name == "lblCreater") return w.lblCreater(i);
    if (name == "chkFill") return w.chkFill();
    if (name == "chkPanelAuto") return w.chkPanelAuto();
    // A name added to the table but not to this list fails the test; the null alone would skip it
    // silently.
    ADD_FAILURE() << "no widget for " << forms::Label(c);
    return nullptr;
  });
}

TEST(FormsTable, IsTheQtOptionsDialog) {
  TempDir folder;
  Settings settings;
  // The settings path points into the temporary folder, where the test has put no file; the dialog
  // starts from default Settings.
  frmSaveOption dialog(settings, (folder / "Morvi.ini").string());
  ExpectTheTable(forms::SaveOptionForm(), dialog, [&dialog](const Control& c) -> const QWidget* {
    const std::string name = c.name;
    if (name == "cmdFunction") return dialog.cmdFunction(c.index);
    if (name == "picArea") return dialog.picArea();
    if (name == "lblDsp") return dialog.lblDsp(c.index);
    if (name == "optSaveType") return dialog.optSaveType(c.index);
    if (name == "hscQuality") return dialog.hscQuality();
    ADD_FAILURE() << "no widget for " << forms::Label(c);
    return nullptr;
  });
}

TEST(FormsTable, IsTheQtAboutDialog) {
  auto about = std::make_unique<frmAbout>([](const std::string&) { return true; });
  ExpectTheTable(forms::AboutForm(), *about, [&about](const Control& c) -> const QWidget* {
    const std::string name = c.name;
    if (name == "picIcon") return about->picIcon();
    if (name == "lblTitle") return about->lblTitle();
    if (name == "lblVersion") return about->lblVersion();
    if (name == "lblDescription") return about->lblDescription();
    if (name == "cmdOK") return about->cmdOK();
    return nullptr;  // the frame, the separator, and the link lines, which grow to their text
  });
  EXPECT_EQ(about->windowTitle().toStdString(), std::string("Morvi") + forms::kAboutCaptionTail);
  // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
  // version after it open.
  EXPECT_EQ(about->lblVersion()->text().toStdString().rfind(forms::kVersionLead, 0), 0u);
  EXPECT_EQ(std::string(forms::kHomePage), kHomePageUrl);
  EXPECT_EQ(about->lblDsp(1)->text().toStdString(),
            ToQt(std::string(forms::kHomePageLead) + forms::kHomePage).toStdString());
  for (int i = 0; i < 2; ++i) {
    const Control* link = forms::Find(forms::AboutForm(), "lblDsp", i);
    ASSERT_NE(link, nullptr);
    // The size is left out, since the text sets it. A link whose table text is null has its place
    // checked here but not its text.
    EXPECT_EQ(InForm(about->lblDsp(i), about.get()).topLeft(),
              ToQRect(forms::PixelsInForm(forms::AboutForm(), *link)).topLeft());
    if (link->text) {
      EXPECT_EQ(TextOf(about->lblDsp(i)), link->text);
    }
  }
}

}  // namespace
}  // namespace morvi::test

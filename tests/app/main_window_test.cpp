// The main window, offscreen: its controls as laid out, start-up from the settings, style
// selection, transparency, the mobile preset, the dialogs it opens, and drops that arrive as
// a file manager sends them (QDropEvent with file URLs), with messages recorded, not shown.

#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/messages.h"
#include "app/startup.h"
#include "dialogs/about_dialog.h"
#include "dialogs/save_option_dialog.h"
#include "profiles/last_picture.h"
#include "tests/app/app_test_support.h"
#include "tests/support/qt_environment.h"
#include "tests/support/qt_image.h"
#include "tests/support/test_support.h"

MORVI_QT_TEST_ENVIRONMENT(QApplication);

namespace morvi::test {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

constexpr std::chrono::year_month_day kToday{2027y / std::chrono::April / 15d};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStyle(app / "a.style", "Alpha", "作者A", "説明A", kSmallLayout);
    WritePicture(pictures / "red.bmp", 4, 3, Qt::red, "BMP");
  }
  void TearDown() override {
    if (window && window->About()) delete window->About();
    window.reset();
  }

  frmMain& Open(const std::optional<AppLayout>& layout = std::nullopt) {
    InitApplication(state, layout ? *layout : LayoutBeside(app.path().string()), kToday);
    MainWindowServices services;
    services.reporter = &reporter;
    services.desktop = &desktop;
    services.documentsFolder = [this] { return docs.path().string(); };
    services.today = [] { return kToday; };
    services.screenSize = [this] {
      return monitors.empty() ? QSize(200, 180)
                              : QSize(monitors.front().width, monitors.front().height);
    };
    services.monitors = [this] { return monitors; };
    services.openWebPage = [this](const std::string& url) {
      opened.push_back(url);
      return true;
    };
    services.runOptions = [this](frmSaveOption& dialog) {
      if (answerOptions) answerOptions(dialog);
    };
    window = std::make_unique<frmMain>(state, services);
    return *window;
  }

  // A drop as a file manager makes it: enter, then drop, carrying file URLs. True when the
  // window accepted it; the run is done when this returns.
  bool Drop(QWidget* target, const std::vector<std::filesystem::path>& files) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const auto& file : files) urls.append(QUrl::fromLocalFile(QString::fromStdString(file)));
    if (!urls.isEmpty())
      mime.setUrls(urls);
    else
      mime.setText(QStringLiteral("just text"));
    return Drop(target, mime);
  }
  bool Drop(QWidget* target, const QMimeData& mime) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    WaitForTheRun();
    return drop.isAccepted();
  }
  void WaitForTheRun() {
    for (int i = 0; i < 100 && window->Running(); ++i) QCoreApplication::processEvents();
  }

  std::map<std::string, std::string> Stored() const { return ReadSettingsFile(app / "Morvi.ini"); }

  TempDir app, docs, pictures;
  AppState state;
  EventLog log;
  RecordingReporter reporter{log};
  RecordingDesktop desktop{log};
  std::vector<std::string> opened;
  MonitorLayout monitors;  // none: the one screen of screenSize
  std::function<void(frmSaveOption&)> answerOptions;
  std::unique_ptr<frmMain> window;
};

struct Control {
  QWidget* widget;
  const char* text;  // nullptr: no text to check
  QRect rect;        // px, in its parent
};

// The control stands where it should, shows its text, and the text fits (but `wrapped`'s).
void ExpectPlaced(const Control& c, const QWidget* wrapped) {
  SCOPED_TRACE(c.widget->metaObject()->className() + std::string(" ") + (c.text ? c.text : ""));
  EXPECT_EQ(c.widget->geometry(), c.rect);
  EXPECT_TRUE(c.widget->isVisible());
  QString text;
  if (auto* label = qobject_cast<QLabel*>(c.widget)) text = label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) text = button->text();
  if (auto* edit = qobject_cast<QLineEdit*>(c.widget)) text = edit->text();
  if (auto* combo = qobject_cast<QComboBox*>(c.widget)) text = combo->currentText();
  if (auto* frame = qobject_cast<QGroupBox*>(c.widget)) text = frame->title();
  if (c.text) {
    EXPECT_EQ(text.toStdString(), c.text);
  }
  // Nothing cut off: one-line texts fit their control in the window font.
  if (c.text && c.widget != wrapped && !text.isEmpty()) {
    int room = c.rect.width();
    if (qobject_cast<QCheckBox*>(c.widget)) {
      QStyleOptionButton option;
      option.initFrom(c.widget);
      room -=
          c.widget->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, c.widget).left();
    }
    if (qobject_cast<QPushButton*>(c.widget) || qobject_cast<QComboBox*>(c.widget) ||
        qobject_cast<QLineEdit*>(c.widget))
      room -= 8;  // frame and padding
    EXPECT_LE(c.widget->fontMetrics().horizontalAdvance(text), room);
    const QFontMetrics metrics = c.widget->fontMetrics();
    if (qobject_cast<QLabel*>(c.widget)) {  // top-aligned: the ink ends above the bottom
      EXPECT_LE(metrics.ascent() + metrics.tightBoundingRect(text).bottom(), c.rect.height());
    } else {
      EXPECT_LE(metrics.height(), c.rect.height());
    }
  }
}

TEST_F(MainWindowTest, ControlsStandWhereTheLayoutPutsThem) {
  frmMain& w = Open();
  EXPECT_EQ(w.windowTitle(), "Morvi");
  EXPECT_EQ(w.size(), QSize(465, 292));
  EXPECT_EQ(w.minimumSize(), w.maximumSize());
  EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(w.isVisible());

  const Control controls[] = {
      {w.lblDrop(), "", {8, 8, 449, 49}},
      {w.lblInfo(0), "ここに画像をドロップ", {8, 16, 441, 17}},
      {w.frmArea(0), "　作成画像　", {8, 64, 449, 193}},
      {w.cmdSaveOption(), "画像オプション", {8, 264, 89, 25}},
      {w.cmdHelp(), "バージョン", {104, 264, 89, 25}},
      {w.cmdMobile(), "携帯用設定", {200, 264, 89, 25}},
      {w.cmdOK(), "閉じる", {368, 264, 89, 25}},
      {w.lblDsp(0), "画像サイズ", {8, 20, 73, 17}},
      {w.txtInput(0), "200", {88, 16, 49, 18}},
      {w.lblDsp(1), "×", {144, 24, 12, 12}},
      {w.txtInput(1), "180", {160, 16, 49, 18}},
      {w.lblDsp(5), "背景を塗る", {8, 44, 73, 17}},
      {w.lblDsp(9), "透過率", {88, 44, 73, 17}},
      {w.lblTrans(), "60%", {136, 40, 49, 17}},
      {w.vscTrans(), nullptr, {184, 40, 17, 17}},
      {w.lblDsp(6), "縦横比を保持", {8, 68, 73, 17}},
      {w.chkRate(), "保持する", {88, 64, 89, 17}},
      {w.lblDsp(7), "描画位置", {8, 92, 73, 17}},
      {w.cmbDrawPoint(), "左上を基準", {88, 88, 121, 20}},
      {w.lblDsp(8), "壁紙", {8, 124, 73, 17}},
      {w.chkWallpaper(), "設定する", {88, 120, 89, 17}},
      {w.lblDsp(10), "BMPのみ可", {88, 140, 73, 17}},
      {w.lblDsp(11), "結果表示", {8, 164, 73, 17}},
      {w.chkPreview(), "結果を表示する。", {88, 160, 129, 17}},
      {w.shpLine(1), nullptr, {224, 16, 1, 169}},
      {w.lblDsp(2), "スタイル", {232, 20, 73, 17}},
      {w.cmbStyle(), "Alpha", {312, 16, 121, 20}},
      {w.shpLine(0), nullptr, {224, 40, 217, 1}},
      {w.lblDsp(3), "作者", {232, 48, 73, 17}},
      {w.lblCreater(0), "作者A", {312, 48, 129, 17}},
      {w.lblDsp(4), "説明", {232, 64, 73, 17}},
      {w.lblCreater(1), "説明A", {232, 80, 209, 89}},
      {w.chkFill(), "画面を埋める", {232, 172, 100, 17}},
      {w.chkPanelAuto(), "透過率を自動", {336, 172, 104, 17}},
  };
  for (const Control& c : controls) {
    ASSERT_NE(c.widget, nullptr);
    ExpectPlaced(c, w.lblCreater(1));
  }
  // Morvi's own controls stand clear of every original one, inside the frame's border.
  for (QWidget* own :
       {static_cast<QWidget*>(w.chkFill()), static_cast<QWidget*>(w.chkPanelAuto())}) {
    for (const Control& c : controls)
      if (c.widget != own && c.widget->parent() == own->parent()) {
        EXPECT_FALSE(c.widget->geometry().intersects(own->geometry())) << c.text;
      }
    EXPECT_LE(own->geometry().bottom(), w.frmArea(0)->contentsRect().bottom());
  }
  EXPECT_EQ(w.lblInfo(0)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  EXPECT_EQ(w.txtInput(0)->alignment() & Qt::AlignRight, Qt::AlignRight);
  EXPECT_EQ(w.lblTrans()->alignment() & Qt::AlignRight, Qt::AlignRight);
  EXPECT_TRUE(w.lblCreater(1)->wordWrap());

  // Only cmdHelp has a tooltip.
  for (QWidget* child : w.findChildren<QWidget*>())
    if (child != w.cmdHelp()) {
      EXPECT_TRUE(child->toolTip().isEmpty()) << child->metaObject()->className();
    }
  EXPECT_EQ(w.cmdHelp()->toolTip(), "バージョン表示");

  ASSERT_EQ(w.cmbDrawPoint()->count(), 4);
  const char* const anchors[] = {"左上を基準", "右上を基準", "左下を基準", "右下を基準"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w.cmbDrawPoint()->itemText(i).toStdString(), anchors[i]);
  EXPECT_EQ(w.cmbDrawPoint()->currentIndex(), 0);
  EXPECT_FALSE(w.chkPreview()->isChecked());
}

TEST_F(MainWindowTest, TransparencyScrollBarStartsFromTheStoredValue) {
  struct Case {
    const char* stored;
    int bar;
    const char* label;
    std::int16_t panel;
  };
  const Case cases[] = {
      {nullptr, 40, "60%", 60}, {"40", 40, "60%", 60}, {"100", 100, "0%", 0},
      {"0", 0, "100%", 100},    {"150", 100, "0%", 0}, {"-20", 0, "100%", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "default");
    if (c.stored) WriteSettingsFile(app / "Morvi.ini", {{"Transparent", c.stored}});
    frmMain& w = Open();
    EXPECT_EQ(w.vscTrans()->value(), c.bar);
    EXPECT_EQ(w.lblTrans()->text().toStdString(), c.label);
    EXPECT_EQ(state.style.PanelPercent, c.panel);
    // The stored value is kept as it was, also through a drop.
    ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
    EXPECT_EQ(Stored().at("Transparent"), c.stored ? c.stored : "40");
    window.reset();
  }
}

TEST_F(MainWindowTest, ScrollBarArrowsMoveByTenWithoutStoringTheValue) {
  frmMain& w = Open();
  w.vscTrans()->triggerAction(QAbstractSlider::SliderSingleStepSub);  // the upper arrow
  EXPECT_EQ(w.vscTrans()->value(), 30);
  EXPECT_EQ(w.lblTrans()->text(), "70%");
  EXPECT_EQ(state.style.PanelPercent, 70);
  EXPECT_EQ(w.focusWidget(), w.cmdSaveOption());
  w.vscTrans()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  w.vscTrans()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(w.lblTrans()->text(), "50%");
  EXPECT_EQ(state.settings.Transparent, 40);
  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  EXPECT_EQ(Stored().at("Transparent"), "40");
  EXPECT_EQ(state.style.PanelPercent, 50);
}

TEST_F(MainWindowTest, CheckBoxesFollowTheSettings) {
  struct Case {
    const char* rateHold;
    const char* wallpaper;
    bool rate, wall;
  };
  const Case cases[] = {{"1", "1", true, true},
                        {"2", "0", false, false},
                        {"0", "2", false, false},
                        {nullptr, nullptr, true, false}};
  for (const Case& c : cases) {
    std::filesystem::remove(app / "Morvi.ini");
    if (c.rateHold)
      WriteSettingsFile(app / "Morvi.ini",
                        {{"RateHold", c.rateHold}, {"SetWallPaper", c.wallpaper}});
    frmMain& w = Open();
    EXPECT_EQ(w.chkRate()->isChecked(), c.rate);
    EXPECT_EQ(w.chkWallpaper()->isChecked(), c.wall);
    window.reset();
  }
}

// Morvi's own boxes: fill follows "Fill"; the automatic panel is ticked for a first run (no
// settings file) and for "PanelAuto=1", and a file from before it keeps the fixed panel. A
// drop stores both.
TEST_F(MainWindowTest, MorvisOwnBoxesFollowTheSettingsAndADropStoresThem) {
  struct Case {
    std::map<std::string, std::string> stored;  // empty: no settings file
    bool fill, panelAuto;
  };
  const Case cases[] = {{{}, false, true},
                        {{{"Transparent", "40"}}, false, false},
                        {{{"Fill", "1"}, {"PanelAuto", "1"}}, true, true},
                        {{{"Fill", "0"}, {"PanelAuto", "0"}}, false, false}};
  for (const Case& c : cases) {
    std::filesystem::remove(app / "Morvi.ini");
    if (!c.stored.empty()) WriteSettingsFile(app / "Morvi.ini", c.stored);
    frmMain& w = Open();
    EXPECT_EQ(w.chkFill()->isChecked(), c.fill);
    EXPECT_EQ(w.chkPanelAuto()->isChecked(), c.panelAuto);
    window.reset();
  }
  frmMain& w = Open();
  w.chkFill()->setChecked(true);
  w.chkPanelAuto()->setChecked(false);
  EXPECT_TRUE(Drop(w.lblInfo(0), {pictures / "red.bmp"}));
  EXPECT_EQ(Stored().at("Fill"), "1");
  EXPECT_EQ(Stored().at("PanelAuto"), "0");
}

TEST_F(MainWindowTest, StyleListLeavesOutIncompleteFilesAndSelectionShowsAuthor) {
  std::filesystem::remove(app / "a.style");
  WriteStyle(app / "A.style", "Alpha", "作者A", "説明A", kSmallLayout);
  WriteStyle(app / "b.style", "Beta", "作者B", nullptr);
  WriteStyle(app / "C.STYLE", "Gamma", "作者C", "説明C",
             kSmallLayout + "[Layout]\nStartLeft=0\nStartTop=0\nBackColor=65280\n");
  WriteFile(app / "d.txt", "[StyleInfo]\nName=D\nUser=u\nInfo=i\n");
  WriteSettingsFile(app / "Morvi.ini", {{"Transparent", "0"}, {"RateHold", "0"}});
  frmMain& w = Open();
  ASSERT_EQ(w.cmbStyle()->count(), 2);
  EXPECT_EQ(w.cmbStyle()->itemText(0), "Alpha");
  EXPECT_EQ(w.cmbStyle()->itemText(1), "Gamma");
  EXPECT_EQ(w.lblCreater(0)->text(), "作者A");

  w.cmbStyle()->setCurrentIndex(1);
  EXPECT_EQ(w.lblCreater(0)->text(), "作者C");
  EXPECT_EQ(w.lblCreater(1)->text(), "説明C");
  // The drop draws with C: its panel (full strength, green) stands at the top-left corner.
  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  EXPECT_EQ(QColor(test::AsQImage(w.picBoard().Image()).pixel(2, 2)), QColor(Qt::green));

  // A file that vanished after the list was filled.
  std::filesystem::remove(app / "A.style");
  w.cmbStyle()->setCurrentIndex(0);
  EXPECT_EQ(w.lblCreater(0)->text(), "*Error*");
  EXPECT_EQ(w.lblCreater(1)->text(), "*Error*");
}

TEST_F(MainWindowTest, WithoutStylesTheListIsEmptyAndADropUsesTheBuiltInStyle) {
  std::filesystem::remove(app / "a.style");
  WriteStyle(app / "broken.style", "Broken", "u", nullptr);
  frmMain& w = Open();
  EXPECT_EQ(w.cmbStyle()->count(), 0);
  EXPECT_EQ(w.lblCreater(1)->text().toStdString(), messages::kNoStyleFiles);
  w.txtInput(0)->setText("480");
  w.txtInput(1)->setText("600");
  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove", "busy off"}));
}

TEST_F(MainWindowTest, MobilePresetSetsTheSizeAndJpegWithoutWritingTheFile) {
  WriteSettingsFile(app / "Morvi.ini", {{"SetWallPaper", "1"}, {"PictureType", "0"}});
  const std::string before = ReadFile(app / "Morvi.ini");
  frmMain& w = Open();
  EXPECT_TRUE(w.chkWallpaper()->isEnabled());
  w.cmdMobile()->click();
  EXPECT_EQ(w.txtInput(0)->text(), "240");
  EXPECT_EQ(w.txtInput(1)->text(), "320");
  EXPECT_EQ(state.settings.PictureType, 1);
  EXPECT_FALSE(w.chkWallpaper()->isEnabled());
  EXPECT_TRUE(w.chkWallpaper()->isChecked());
  EXPECT_EQ(w.focusWidget(), w.cmdSaveOption());
  EXPECT_EQ(ReadFile(app / "Morvi.ini"), before);

  bool sawJpeg = false;
  answerOptions = [&](frmSaveOption& dialog) {
    sawJpeg = dialog.optSaveType(1)->isChecked();
    dialog.cmdFunction(12)->click();
  };
  w.cmdSaveOption()->click();
  EXPECT_TRUE(sawJpeg);

  // The next drop writes JPEG, reports WallpaperNeedsBmp for the still-ticked box, and stores
  // PictureType.
  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove",
                                "message WallpaperNeedsBmp", "busy off"}));
  EXPECT_TRUE(std::filesystem::exists(docs / "morvi.jpg"));
  EXPECT_EQ(Stored().at("PictureType"), "1");
}

TEST_F(MainWindowTest, OptionsDialogStoredOrClosedUpdatesTheWallpaperBox) {
  WriteSettingsFile(app / "Morvi.ini", {{"PictureType", "1"}});
  frmMain& w = Open();
  EXPECT_FALSE(w.chkWallpaper()->isEnabled());
  answerOptions = [](frmSaveOption& dialog) {
    dialog.optSaveType(0)->setChecked(true);
    dialog.cmdFunction(12)->click();  // 閉じる: nothing changes
  };
  w.cmdSaveOption()->click();
  EXPECT_FALSE(w.chkWallpaper()->isEnabled());
  EXPECT_EQ(Stored().at("PictureType"), "1");

  answerOptions = [](frmSaveOption& dialog) {
    dialog.optSaveType(0)->setChecked(true);
    dialog.cmdFunction(1)->click();  // 登録
  };
  w.chkRate()->setChecked(false);  // reaches the settings only with a drop
  w.cmdSaveOption()->click();
  EXPECT_TRUE(w.chkWallpaper()->isEnabled());
  EXPECT_EQ(Stored().at("PictureType"), "0");
  EXPECT_EQ(Stored().at("RateHold"), "1");
}

TEST_F(MainWindowTest, DropsCarryTheControlsToThePipeline) {
  WriteSettingsFile(app / "Morvi.ini", {{"RateHold", "1"}, {"SetWallPaper", "1"}});
  frmMain& w = Open();
  w.chkRate()->setChecked(false);
  w.chkWallpaper()->setChecked(false);
  w.chkPreview()->setChecked(true);
  EXPECT_TRUE(Drop(w.lblInfo(0), {pictures / "red.bmp", pictures / "other.gif"}));
  const std::string out = (docs / "morvi.bmp").string();
  EXPECT_EQ(log.events,
            (Events{"busy on", "message SavedUnderNameAbove", "preview " + out, "busy off"}));
  EXPECT_EQ(reporter.messages[0].text, out + "\r\n上記ファイル名で保存しました。");
  EXPECT_EQ(Stored().at("RateHold"), "0");
  EXPECT_EQ(Stored().at("SetWallPaper"), "0");
  EXPECT_EQ(w.picBoard().Width(), 200);
  EXPECT_EQ(w.picBoard().Height(), 180);

  // Dropped text carries no file names.
  log.events.clear();
  EXPECT_TRUE(Drop(w.lblDrop(), std::vector<std::filesystem::path>{}));
  EXPECT_EQ(log.events, (Events{"message NoFileDropped"}));
}

TEST_F(MainWindowTest, ADropWhileARunWaitsOnAMessageIsRefused) {
  frmMain& w = Open();
  int nestedAccepted = -1;
  reporter.onMessage = [&](const DropMessage&) {
    if (nestedAccepted != -1) return;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((pictures / "red.bmp").string()))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.lblDrop(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.lblDrop(), &drop);
    nestedAccepted = drop.isAccepted() ? 1 : 0;
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  };
  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  EXPECT_EQ(nestedAccepted, 0);
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove", "busy off"}));
  // Once the run is over, drops are taken again.
  log.events.clear();
  EXPECT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove", "busy off"}));
}

// "Open with": the desktop starts the program with the picture as its argument.
TEST_F(MainWindowTest, APictureGivenAtStartRunsAsADropOnceTheWindowIsUp) {
  WriteSettingsFile(app / "Morvi.ini", {{"RateHold", "0"}});
  frmMain& w = Open();
  const std::string red = (pictures / "red.bmp").string();
  const char* argv[] = {"morvi", red.c_str(), "/elsewhere/ignored.jpg"};
  ASSERT_TRUE(w.OpenArguments(FileArguments(3, argv)));
  EXPECT_TRUE(log.events.empty());  // it waits for the event loop
  WaitForTheRun();
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove", "busy off"}));
  EXPECT_TRUE(std::filesystem::exists(docs / "morvi.bmp"));
  EXPECT_EQ(w.picBoard().Width(), 200);
  const LastPictureLoad load = LoadLastPicture(app / "Morvi.ini");
  ASSERT_EQ(load.status, LastPictureStatus::Found) << load.badKey;
  EXPECT_EQ(load.record.Picture, red);
  EXPECT_EQ(load.record.StyleFile, (app / "a.style").string());
  EXPECT_FALSE(load.record.RateHold);
  EXPECT_EQ(load.record.BoardHeight, 180);

  // A name the pipeline refuses gets a drop's message; no file names, nothing at all.
  log.events.clear();
  const char* gif[] = {"morvi", "/pictures/anim.gif"};
  ASSERT_TRUE(w.OpenArguments(FileArguments(2, gif)));
  WaitForTheRun();
  EXPECT_EQ(log.events, (Events{"message NotBmpOrJpeg"}));
  log.events.clear();
  const char* none[] = {"morvi"};
  EXPECT_FALSE(w.OpenArguments(FileArguments(1, none)));
  WaitForTheRun();
  EXPECT_TRUE(log.events.empty());
}

// A Windows zip leaves Shift_JIS names: a file manager sends them percent-encoded, and the
// command line hands over their bytes. Both open the picture; a missing one is named readably.
TEST_F(MainWindowTest, FileNamesThatAreNotUtf8ArriveAsTheirBytes) {
  frmMain& w = Open();
  const std::string sjis = "\x82\xA0\x8E\xCA\x90\x5E.bmp";  // あ写真.bmp in Shift_JIS
  std::filesystem::copy_file(pictures / "red.bmp", pictures / sjis);
  QMimeData mime;
  mime.setUrls({QUrl(
      QStringLiteral("file://") +
      QString::fromLatin1(QByteArray((pictures / sjis).string().c_str()).toPercentEncoding("/")))});
  ASSERT_TRUE(Drop(w.lblDrop(), mime));
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove", "busy off"}));
  EXPECT_EQ(LoadLastPicture(app / "Morvi.ini").record.Picture, (pictures / sjis).string());

  log.events.clear();
  reporter.messages.clear();
  const std::string missing = (pictures / ("\x82\xA0"
                                           "missing.jpg"))
                                  .string();
  const char* argv[] = {"morvi", missing.c_str()};
  ASSERT_TRUE(w.OpenArguments(FileArguments(2, argv)));
  WaitForTheRun();
  ASSERT_EQ(reporter.messages.size(), 1u);
  // The reason, then the name once, its Shift_JIS shown as the character it is.
  EXPECT_EQ(reporter.messages[0].text, std::string(messages::kPictureNotFound) + "\r\n" +
                                           (pictures / "あmissing.jpg").string());
}

TEST_F(MainWindowTest, FullWidthDigitsInTheSizeBoxesAreNumbers) {
  frmMain& w = Open();
  w.txtInput(0)->setText(QStringLiteral("1"));  // the boxes start at the screen's 200 x 180
  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  log.events.clear();
  w.txtInput(0)->setText(QStringLiteral("２００"));
  w.txtInput(1)->setText(QStringLiteral(" １８０ "));
  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove", "busy off"}));
  EXPECT_EQ(w.picBoard().Width(), 200);
  EXPECT_EQ(w.picBoard().Height(), 180);
}

TEST_F(MainWindowTest, AStyleWithoutANameIsListedByItsFileName) {
  WriteStyle(app / "b.style", "", "作者B", "説明B", kSmallLayout);
  WriteStyle(app / "c.style", "  ", "作者C", "説明C", kSmallLayout);
  frmMain& w = Open();
  ASSERT_EQ(w.cmbStyle()->count(), 3);
  EXPECT_EQ(w.cmbStyle()->itemText(0), "Alpha");
  EXPECT_EQ(w.cmbStyle()->itemText(1), "b.style");
  EXPECT_EQ(w.cmbStyle()->itemText(2), "c.style");
}

// A read-only program folder: the settings cannot be kept, which is told once a session.
TEST_F(MainWindowTest, ASettingsFileThatCannotBeWrittenIsToldOnce) {
  frmMain& w = Open();
  std::filesystem::create_directory(app / "Morvi.ini");  // fails as a read-only folder does
  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  EXPECT_EQ(log.events,
            (Events{"busy on", "message SettingsNotSaved", "message SavedUnderNameAbove",
                    "busy off", "busy on", "message SavedUnderNameAbove", "busy off"}));
}

// The start-up message waits until the window manager has placed the window.
TEST_F(MainWindowTest, StartUpMessagesWaitForTheWindowToBeShown) {
  frmMain& w = Open();
  bool exposed = false;
  int ran = 0;
  w.WhenShown([&] {
    ++ran;
    exposed = w.windowHandle() && w.windowHandle()->isExposed();
  });
  EXPECT_EQ(ran, 0);  // never inside the call
  for (int i = 0; i < 200 && ran == 0; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(exposed);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(ran, 1);
}

// Two monitors: a wallpaper drop makes a picture for each; another size in the boxes, or no
// wallpaper, is the one board of the boxes as always.
TEST_F(MainWindowTest, AWallpaperDropCoversEveryMonitor) {
  monitors = ParseMonitorList("200x180+0+0,180x200+200+0").monitors;
  frmMain& w = Open();
  w.chkWallpaper()->setChecked(true);
  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  const std::string a = (docs / "morvi.bmp").string(), b = (docs / "morvi-2.bmp").string();
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove",
                                "monitor wallpapers " + a + " " + b, "busy off"}));
  EXPECT_EQ(QImage(QString::fromStdString(b)).size(), QSize(180, 200));
  EXPECT_EQ(w.picBoard().Width(), 200);
  EXPECT_EQ(w.txtInput(0)->text(), "200");  // the boxes keep the primary's size

  log.events.clear();
  w.txtInput(1)->setText(QStringLiteral("181"));
  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  EXPECT_EQ(log.events,
            (Events{"busy on", "message SavedUnderNameAbove", "wallpaper " + a, "busy off"}));
  EXPECT_EQ(w.picBoard().Height(), 181);

  log.events.clear();
  w.txtInput(1)->setText(QStringLiteral("180"));
  w.chkWallpaper()->setChecked(false);
  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove", "busy off"}));
  EXPECT_EQ(LoadLastPicture(app / "Morvi.ini").record.Monitors, "");
}

// The primary monitor changes size while the window is open: the next drop fills the boxes
// with its new size and covers every monitor; a size the user typed stays theirs.
TEST_F(MainWindowTest, TheBoxesFollowAPrimaryMonitorThatChangedSize) {
  monitors = ParseMonitorList("200x180+0+0,180x200+200+0").monitors;
  frmMain& w = Open();
  w.chkWallpaper()->setChecked(true);
  monitors = ParseMonitorList("220x190+0+0,180x200+220+0").monitors;
  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  EXPECT_EQ(w.txtInput(0)->text(), "220");
  EXPECT_EQ(w.txtInput(1)->text(), "190");
  const std::string a = (docs / "morvi.bmp").string(), b = (docs / "morvi-2.bmp").string();
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove",
                                "monitor wallpapers " + a + " " + b, "busy off"}));
  EXPECT_EQ(QImage(QString::fromStdString(a)).size(), QSize(220, 190));

  w.txtInput(0)->setText(QStringLiteral("230"));
  monitors = ParseMonitorList("200x180+0+0").monitors;
  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  EXPECT_EQ(w.txtInput(0)->text(), "230");
  EXPECT_EQ(w.txtInput(1)->text(), "190");
  EXPECT_EQ(QImage(QString::fromStdString(a)).size(), QSize(230, 190));
}

// A board of the primary's size gets its calendar at the primary's scale, wallpaper or not;
// another size is drawn at 1x.
TEST_F(MainWindowTest, TheBoardOfThePrimarysSizeGetsItsCalendarAtItsScale) {
  auto calendarPixels = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y) & 0xFFFFFFu;
        n += p != 0xFF0000u && p != 0;
      }
    return n;
  };
  monitors = ParseMonitorList("600x480+0+0").monitors;
  frmMain& w = Open();
  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  const int once = calendarPixels(test::AsQImage(w.picBoard().Image()));
  ASSERT_GT(once, 0);
  monitors = ParseMonitorList("600x480+0+0@2").monitors;
  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  EXPECT_GT(calendarPixels(test::AsQImage(w.picBoard().Image())),
            3 * once);  // about four times the area
  w.txtInput(0)->setText(QStringLiteral("601"));
  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  EXPECT_LT(calendarPixels(test::AsQImage(w.picBoard().Image())), once * 3 / 2);
}

TEST_F(MainWindowTest, InstalledTheListHoldsTheUsersStylesWithTheShippedOnes) {
  TempDir user, config;
  WriteStyle(app / "b.style", "Shipped B", "s", "i", kSmallLayout);
  WriteStyle(user / "b.style", "My B", "me", "mine", kSmallLayout);
  WriteStyle(user / "c.style", "C", "me", "c", kSmallLayout);
  AppLayout layout;
  layout.installed = true;
  layout.dataFolder = app.path().string();
  layout.userStyleFolder = user.path().string();
  layout.settingsFolder = (config / "morvi").string();
  frmMain& w = Open(layout);
  std::vector<std::string> names;
  for (int i = 0; i < w.cmbStyle()->count(); ++i)
    names.push_back(w.cmbStyle()->itemText(i).toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "My B", "C"}));
  w.cmbStyle()->setCurrentIndex(1);
  EXPECT_EQ(w.lblCreater(0)->text(), "me");
  EXPECT_EQ(w.lblCreater(1)->text(), "mine");

  // The options dialog stores into a settings folder that the first save creates.
  answerOptions = [](frmSaveOption& dialog) {
    dialog.optSaveType(2)->setChecked(true);
    dialog.cmdFunction(1)->click();  // 登録
  };
  w.cmdSaveOption()->click();
  EXPECT_EQ(ReadSettingsFile(config / "morvi" / "Morvi.ini").at("PictureType"), "2");

  ASSERT_TRUE(Drop(w.lblDrop(), {pictures / "red.bmp"}));
  EXPECT_EQ(log.events, (Events{"busy on", "message SavedUnderNameAbove", "busy off"}));
  EXPECT_EQ(LoadLastPicture(config / "morvi" / "Morvi.ini").record.StyleFile,
            (user / "b.style").string());
  EXPECT_EQ(FolderContents(app.path()), (std::vector<std::string>{"a.style", "b.style"}));
}

TEST_F(MainWindowTest, OneAboutDialogAtATimeWithoutAnOwner) {
  frmMain& w = Open();
  w.cmdHelp()->click();
  frmAbout* first = w.About();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->parentWidget(), nullptr);
  EXPECT_FALSE(first->isModal());
  w.cmdHelp()->click();
  EXPECT_EQ(w.About(), first);
  const QWidgetList windows = QApplication::topLevelWidgets();
  EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                          [](QWidget* widget) {
                            return dynamic_cast<frmAbout*>(widget) && widget->isVisible();
                          }),
            1);
  // Its links open the home page through the injected opener.
  first->OpenHomePage();
  EXPECT_EQ(opened, (std::vector<std::string>{kHomePageUrl}));

  // Closed, it is gone; the next click makes a fresh one.
  first->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(w.About(), nullptr);
  w.cmdHelp()->click();
  EXPECT_NE(w.About(), nullptr);
}

TEST_F(MainWindowTest, TheProgramRunsUntilTheAboutDialogClosesToo) {
  frmMain& w = Open();
  w.cmdHelp()->click();
  QPointer<frmAbout> about = w.About();
  bool runningWithAboutOpen = false;
  bool timedOut = false;
  QTimer closeMain, closeAbout, guard;  // on the stack: none fires after the test
  for (QTimer* timer : {&closeMain, &closeAbout, &guard}) timer->setSingleShot(true);
  QObject::connect(&closeMain, &QTimer::timeout, [&] { w.cmdOK()->click(); });
  QObject::connect(&closeAbout, &QTimer::timeout, [&] {
    runningWithAboutOpen = !w.isVisible() && about && about->isVisible();
    if (about) about->close();
  });
  QObject::connect(&guard, &QTimer::timeout, [&] {
    timedOut = true;
    QCoreApplication::quit();
  });
  closeMain.start(0);
  closeAbout.start(200);
  guard.start(5000);
  QApplication::exec();
  EXPECT_TRUE(runningWithAboutOpen);
  EXPECT_FALSE(timedOut);
}

}  // namespace
}  // namespace morvi::test

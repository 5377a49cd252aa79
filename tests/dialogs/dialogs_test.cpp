// The options dialog and the About dialog, offscreen: texts and layout, what each button
// stores, and the home page link.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "app/messages.h"
#include "dialogs/about_dialog.h"
#include "dialogs/save_option_dialog.h"
#include "profiles/state_lock.h"
#include "tests/app/app_test_support.h"
#include "tests/support/qt_environment.h"
#include "tests/support/test_support.h"

MORVI_QT_TEST_ENVIRONMENT(QApplication);

namespace morvi::test {
namespace {

class SaveOptionTest : public ::testing::Test {
 protected:
  std::string Path() const { return (folder / "Morvi.ini").string(); }
  TempDir folder;
  Settings settings;
};

TEST_F(SaveOptionTest, TextsAndLayout) {
  frmSaveOption dialog(settings, Path());
  EXPECT_EQ(dialog.windowTitle(), "ｵﾌﾟｼｮﾝ設定");
  EXPECT_EQ(dialog.size(), QSize(337, 181));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  EXPECT_TRUE(dialog.isModal());
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(dialog.cmdFunction(1)->text(), "登録");
  EXPECT_EQ(dialog.cmdFunction(12)->text(), "閉じる");
  EXPECT_EQ(dialog.cmdFunction(2), nullptr);
  EXPECT_EQ(dialog.cmdFunction(1)->geometry(), QRect(8, 152, 89, 25));
  EXPECT_EQ(dialog.cmdFunction(12)->geometry(), QRect(240, 152, 89, 25));
  EXPECT_EQ(dialog.picArea()->geometry(), QRect(8, 8, 321, 129));
  const char* const types[] = {"BMP", "JPEG", "PING"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dialog.optSaveType(i)->text().toStdString(), types[i]);
    EXPECT_EQ(dialog.optSaveType(i)->geometry(), QRect(72 + 72 * i, 8, 65, 17));
  }
  EXPECT_EQ(dialog.hscQuality()->geometry(), QRect(120, 72, 153, 17));
  EXPECT_EQ(dialog.hscQuality()->minimum(), 10);
  EXPECT_EQ(dialog.hscQuality()->maximum(), 100);
  EXPECT_EQ(dialog.hscQuality()->singleStep(), 10);
  EXPECT_EQ(dialog.hscQuality()->pageStep(), 10);
  struct Label {
    int index;
    const char* text;
    QRect rect;
  };
  const Label labels[] = {
      {0, "画像種類", {8, 8, 57, 17}},
      {1, "※壁紙にするには、「BMP」を選択してください", {72, 32, 233, 17}},
      {7, "※携帯用は、「JPEG」を選択してください", {72, 48, 233, 17}},
      {2, "品質", {8, 76, 57, 17}},
      {3, "きたない", {72, 76, 57, 17}},
      {4, "きれい", {280, 76, 41, 17}},
      {5, "※「JPEG」「PING」のみ。", {72, 96, 233, 17}},
      {6, "※品質をあげると、容量も大きくなります", {72, 116, 233, 17}},
  };
  for (const Label& l : labels) {
    SCOPED_TRACE(l.text);
    EXPECT_EQ(dialog.lblDsp(l.index)->text().toStdString(), l.text);
    EXPECT_EQ(dialog.lblDsp(l.index)->geometry(), l.rect);
    // Nothing cut off in the window font.
    EXPECT_LE(
        dialog.lblDsp(l.index)->fontMetrics().horizontalAdvance(dialog.lblDsp(l.index)->text()),
        l.rect.width());
  }
}

TEST_F(SaveOptionTest, OpensWithTheStoredTypeAndQuality) {
  struct Case {
    std::int16_t type, quality;
    int checked, bar;
  };
  const Case cases[] = {{2, 80, 2, 80},  {1, 50, 1, 50},   {0, 10, 0, 10}, {5, 100, 0, 100},
                        {-1, 30, 0, 30}, {0, 150, 0, 100}, {0, 5, 0, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.quality));
    settings.PictureType = c.type;
    settings.Quality = c.quality;
    frmSaveOption dialog(settings, Path());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dialog.optSaveType(i)->isChecked(), i == c.checked);
    EXPECT_EQ(dialog.hscQuality()->value(), c.bar);
    // Opening changes nothing.
    EXPECT_EQ(settings.PictureType, c.type);
    EXPECT_EQ(settings.Quality, c.quality);
  }
  EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(SaveOptionTest, StoreWritesAllFiveKeysAndClosingStoresNothing) {
  settings.PictureType = 5;
  settings.Transparent = 33;
  {
    frmSaveOption dialog(settings, Path());
    dialog.optSaveType(1)->setChecked(true);
    dialog.cmdFunction(12)->click();  // 閉じる
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  {
    frmSaveOption dialog(settings, Path());
    dialog.show();
    dialog.optSaveType(2)->setChecked(true);
    dialog.close();  // the close box
  }
  EXPECT_EQ(settings.PictureType, 5);
  EXPECT_FALSE(std::filesystem::exists(Path()));

  {
    frmSaveOption dialog(settings, Path());
    dialog.cmdFunction(1)->click();  // 登録 with nothing changed: BMP shown, so 0 stored
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(settings.PictureType, 0);
  EXPECT_EQ(ReadSettingsFile(Path()), (std::map<std::string, std::string>{{"PictureType", "0"},
                                                                          {"Quality", "50"},
                                                                          {"Transparent", "33"},
                                                                          {"SetWallPaper", "0"},
                                                                          {"RateHold", "1"}}));

  frmSaveOption dialog(settings, Path());
  dialog.optSaveType(2)->setChecked(true);
  dialog.hscQuality()->setValue(73);  // a dragged thumb can stand anywhere
  dialog.cmdFunction(1)->click();
  EXPECT_EQ(settings.PictureType, 2);
  EXPECT_EQ(settings.Quality, 73);
  EXPECT_EQ(ReadSettingsFile(Path()).at("Quality"), "73");
}

TEST_F(SaveOptionTest, ScrollBarStepsByTenAndMovesTheFocusToStore) {
  frmSaveOption dialog(settings, Path());
  EXPECT_NE(dialog.focusWidget(), dialog.cmdFunction(1));  // loading moves no focus
  dialog.show();
  dialog.hscQuality()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(dialog.hscQuality()->value(), 60);
  EXPECT_EQ(dialog.focusWidget(), dialog.cmdFunction(1));
  dialog.hscQuality()->triggerAction(QAbstractSlider::SliderPageStepSub);
  dialog.hscQuality()->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(dialog.hscQuality()->value(), 40);
}

TEST_F(SaveOptionTest, AFailedWriteIsReported) {
  std::filesystem::create_directory(Path());  // a folder where the file should be
  std::vector<std::string> reported;
  frmSaveOption dialog(settings, Path(), nullptr,
                       [&](QWidget*, MessageIcon icon, const std::string& text) {
                         EXPECT_EQ(icon, MessageIcon::Warning);
                         reported.push_back(text);
                       });
  dialog.cmdFunction(1)->click();
  ASSERT_EQ(reported.size(), 1u);
  // Word for word: the reason is the program's Japanese, not the system's English.
  EXPECT_EQ(reported[0], std::string(messages::kSettingsNotSaved) + "\r\n" + Path() + "\r\n" +
                             messages::kWriteNotRegularFile);

  // A system call's failure is told in words too, with the place it failed on.
  const std::string underAFile = (std::filesystem::path(Path()) / "Morvi.ini").string();
  reported.clear();
  std::filesystem::remove(Path());
  WriteFile(Path(), "not a folder");
  frmSaveOption nested(
      settings, underAFile, nullptr,
      [&](QWidget*, MessageIcon, const std::string& text) { reported.push_back(text); });
  nested.cmdFunction(1)->click();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], std::string(messages::kSettingsNotSaved) + "\r\n" + underAFile + "\r\n" +
                             underAFile + ": フォルダーではありません");
}

TEST_F(SaveOptionTest, ALockHeldByAnotherRunIsToldAtOnce) {
  const std::chrono::milliseconds patience = StateLockPatience();
  SetStateLockPatience(std::chrono::milliseconds(0));
  ForeignStateLock other(Path());
  ASSERT_TRUE(other.held());
  std::vector<std::string> reported;
  frmSaveOption dialog(
      settings, Path(), nullptr,
      [&](QWidget*, MessageIcon, const std::string& text) { reported.push_back(text); });
  dialog.cmdFunction(1)->click();
  SetStateLockPatience(patience);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].rfind(std::string(messages::kSettingsNotSaved) + messages::kNewLine +
                                  Path() + messages::kNewLine + messages::kWriteBusy,
                              0),
            0u)
      << reported[0];
  EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST(AboutDialog, TextsAndLayout) {
  auto* about = new frmAbout([](const std::string&) { return true; });
  EXPECT_EQ(about->windowTitle(), "Morviのﾊﾞｰｼﾞｮﾝ情報");
  EXPECT_EQ(about->size(), QSize(382, 232));
  EXPECT_EQ(about->parentWidget(), nullptr);
  EXPECT_FALSE(about->isModal());
  EXPECT_TRUE(about->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_EQ(about->lblTitle()->text(), "Morvi");
  EXPECT_EQ(about->lblVersion()->text().toStdString(), "Ver  " MORVI_TEST_VERSION);
  EXPECT_EQ(about->lblVersion()->alignment() & Qt::AlignRight, Qt::AlignRight);
  EXPECT_EQ(about->lblDescription()->text().toStdString(),
            "カレンダー付きの画像をドラッグ＆ドロップすることにより簡単に作成することができます。\n"
            "また、壁紙にも自動で登録できます。\n"
            "デザインもお好みでカスタマイズできます。");
  EXPECT_EQ(about->lblDsp(0)->text(), "広告主募集");
  EXPECT_EQ(about->lblDsp(1)->text().toStdString(),
            std::string("作者ホームページ\n") + kHomePageUrl);
  EXPECT_EQ(about->lblDsp(1)->palette().color(QPalette::WindowText), QColor(0, 0x80, 0));
  EXPECT_EQ(about->cmdOK()->text(), "閉じる");
  EXPECT_EQ(about->cmdOK()->geometry(), QRect(296, 200, 73, 25));
  EXPECT_FALSE(about->picIcon()->pixmap().isNull());
  // Both link lines keep their place and show their text whole: the two lines of the
  // address label, descenders of "p" and "j" included, fit inside it.
  for (int i = 0; i < 2; ++i) {
    QLabel* link = about->lblDsp(i);
    EXPECT_EQ(link->pos(), i == 0 ? QPoint(56, 136) : QPoint(56, 152));
    const QRect needed = QFontMetrics(link->font())
                             .boundingRect(QRect(0, 0, link->width(), 1000),
                                           static_cast<int>(link->alignment()), link->text());
    EXPECT_GE(link->contentsRect().height(), needed.height()) << i;
    EXPECT_GE(link->height(), 25) << i;
  }
  delete about;
}

// The dialog's fixed place counts from the primary monitor's corner, wherever that monitor
// lies in the desktop. The offscreen platform orders its screens by name, the first primary.
TEST(AboutDialog, OpensAtItsPlaceOnThePrimaryMonitor) {
  struct Case {
    const char* what;
    const char* screens;  // the offscreen platform's screens, the primary named "1"
    const char* placed;   // the client area, "X,Y WxH"
  };
  const Case cases[] = {
      {"one monitor", R"([{ "name": "1", "x": 0, "y": 0, "width": 1920, "height": 1080 }])",
       "156,129 382x232\n"},
      {"the primary right of another",
       R"([{ "name": "1", "x": 2560, "y": 0, "width": 1920, "height": 1080 },
           { "name": "2", "x": 0, "y": 0, "width": 2560, "height": 1440 }])",
       "2716,129 382x232\n"},
      {"the primary below and left of another",
       R"([{ "name": "1", "x": -1280, "y": 1024, "width": 1280, "height": 1024 },
           { "name": "2", "x": 0, "y": 0, "width": 1280, "height": 1024 }])",
       "-1124,1153 382x232\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / "screens.json", std::string(R"({ "screens": )") + c.screens + "}");
    const ProgramRun run =
        RunProgram(BinDir() / "about_probe", {},
                   {"QT_QPA_PLATFORM=offscreen:configfile=" + (dir / "screens.json").string(),
                    "QT_SCALE_FACTOR=1", "QT_ENABLE_HIGHDPI_SCALING=0"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.placed);
  }
}

TEST(AboutDialog, EitherLinkLineOpensTheHomePage) {
  std::vector<std::string> opened;
  auto* about = new frmAbout([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  about->show();
  for (int i : {0, 1}) {
    QLabel* link = about->lblDsp(i);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), link->mapToGlobal(QPointF(4, 4)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), link->mapToGlobal(QPointF(4, 4)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(link, &press);
    QCoreApplication::sendEvent(link, &release);
  }
  EXPECT_EQ(opened, (std::vector<std::string>{kHomePageUrl, kHomePageUrl}));
  EXPECT_EQ(std::string(kHomePageUrl).rfind("https://", 0), 0u);

  QPointer<frmAbout> watch = about;
  about->cmdOK()->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());  // closing unloads it
}

}  // namespace
}  // namespace morvi::test

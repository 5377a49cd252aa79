// The Win32 main window and dialogs under Wine (its null display, 96 DPI): every control at
// its table place in pixels with its text, start-up from the settings, the scroll bars, the
// mobile preset, the dialogs, and a WM_DROPFILES built in this process reaching the backend
// with its UTF-16 names as UTF-8, under the busy pointer.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>  // DROPFILES

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/path_text.h"
#include "profiles/settings.h"
#include "tests/support/test_support.h"
#include "winui/dialogs_win.h"
#include "winui/forms.h"
#include "winui/main_window_win.h"
#include "winui/win_text.h"

namespace morvi::test {
namespace {

using forms::Control;
using forms::Form;
using forms::Kind;
using forms::PixelRect;

class FakeBackend : public WindowBackend {
 public:
  Settings& settings() override { return settings_; }
  const std::filesystem::path& settingsPath() const override { return path; }
  std::vector<WindowStyle> Styles() override { return styles; }
  void Run(const WindowDrop& drop, WindowReporter& reporter) override {
    runs.push_back(drop);
    if (during) during(reporter);
  }
  Settings settings_;
  std::filesystem::path path;
  std::vector<WindowStyle> styles;
  std::vector<WindowDrop> runs;
  std::function<void(WindowReporter&)> during;
};

struct Box {
  HWND owner;
  MessageIcon icon;
  std::string text;
};

// Handles what is posted to this thread's windows until `done` or a hang's deadline.
void PumpUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kHangDeadline;
  MSG message;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (!done()) Sleep(1);
  }
}
// Handles what is waiting now.
void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

PixelRect InClientArea(HWND control, HWND window) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::string Print(const PixelRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) +
         "x" + std::to_string(r.height);
}

// Every control of `form` stands on `window` at its table place, with its table text.
void ExpectTheTable(const Form& form, HWND window,
                    const std::function<HWND(const Control&)>& controlOf) {
  ASSERT_EQ(win::ScreenDpi(), 96) << "the table's pixels are those of 96 DPI";
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, forms::Pixels(form.width));
  EXPECT_EQ(client.bottom, forms::Pixels(form.height));
  if (form.caption) {
    EXPECT_EQ(win::WindowText(window), form.caption);
  }
  for (const Control& c : form.controls) {
    if (c.kind == Kind::Area) continue;  // a container of no window of its own
    SCOPED_TRACE(forms::Label(c));
    HWND control = controlOf(c);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GetParent(control), window);
    EXPECT_TRUE(GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(Print(InClientArea(control, window)), Print(forms::PixelsInForm(form, c)));
    if (c.text) {
      EXPECT_EQ(win::WindowText(control), c.text);
    }
  }
}

bool IsChecked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

// A drop as the shell hands it: DROPFILES and the wide names, each ending with NUL, one more
// NUL at the end, in memory of this process that the window frees with DragFinish.
HDROP MakeDrop(const std::vector<std::wstring>& names, POINT at) {
  std::size_t chars = 1;
  for (const std::wstring& name : names) chars += name.size() + 1;
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = at;
  drop->fNC = FALSE;
  drop->fWide = TRUE;
  auto* text = reinterpret_cast<wchar_t*>(drop + 1);
  for (const std::wstring& name : names) {
    std::memcpy(text, name.c_str(), name.size() * sizeof(wchar_t));
    text += name.size() + 1;
  }
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

class WinMainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend.path = folder / "Morvi.ini";
    backend.styles = {{"a.style", folder / "a.style", {"Alpha", "作者A", "説明A"}},
                      {"b.style", folder / "b.style", {"", "作者B", "説明B"}}};
    WriteFile(folder / "a.style", "[StyleInfo]\r\nName=Alpha\r\nUser=作者A\r\nInfo=説明A\r\n");
    WriteFile(folder / "b.style", "[StyleInfo]\r\nName=\r\nUser=作者B\r\nInfo=説明B\r\n");
  }
  void TearDown() override {
    if (window && window->About()) DestroyWindow(window->About()->hwnd());
    window.reset();
    Pump();
  }
  win::MainWindow& Open() {
    win::MainWindowServices services;
    services.backend = &backend;
    services.messageBox = [this](HWND owner, MessageIcon icon, const std::string& text) {
      boxes.push_back({owner, icon, text});
    };
    services.openWebPage = [this](const std::string& url) {
      opened.push_back(url);
      return openResult;
    };
    services.runOptions = [this](win::SaveOptionWindow& dialog) {
      if (answerOptions) answerOptions(dialog);
    };
    services.screenSize = [this] { return screen; };
    window = std::make_unique<win::MainWindow>(services);
    EXPECT_NE(window->hwnd(), nullptr)
        << "Wine made no window: scripts/test.sh windows gives its prefix the null display";
    return *window;
  }
  HWND C(const char* name, int index = -1) const { return window->Control(name, index); }
  // The centre of the drop area, in the window's client area.
  POINT InDropArea() const {
    const PixelRect r =
        forms::PixelsInForm(forms::MainForm(), *forms::Find(forms::MainForm(), "lblDrop"));
    return {r.left + r.width / 2, r.top + r.height / 2};
  }

  TempDir folder;
  FakeBackend backend;
  std::vector<Box> boxes;
  std::vector<std::string> opened;
  bool openResult = true;
  std::function<void(win::SaveOptionWindow&)> answerOptions;
  SIZE screen{200, 180};
  std::unique_ptr<win::MainWindow> window;
};

TEST_F(WinMainWindowTest, ControlsStandWhereTheTablePutsThem) {
  win::MainWindow& w = Open();
  ASSERT_NE(w.hwnd(), nullptr);
  ExpectTheTable(forms::MainForm(), w.hwnd(),
                 [&w](const Control& c) { return w.Control(c.name, c.index); });
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(w.hwnd(), GWL_STYLE));
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);  // not resizable
  EXPECT_TRUE(IsWindowVisible(w.hwnd()));
  EXPECT_TRUE(GetWindowLongPtrW(w.hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

  // Only cmdHelp has a tooltip.
  EXPECT_EQ(SendMessageW(w.Tooltip(), TTM_GETTOOLCOUNT, 0, 0), 1);
  wchar_t tip[80] = {};
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = w.hwnd();
  tool.uId = reinterpret_cast<UINT_PTR>(C("cmdHelp"));
  tool.lpszText = tip;
  SendMessageW(w.Tooltip(), TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
  EXPECT_EQ(win::Utf8(tip), "バージョン表示");

  const auto styleOf = [this](const char* name, int index = -1) {
    return static_cast<DWORD>(GetWindowLongPtrW(C(name, index), GWL_STYLE));
  };
  EXPECT_EQ(styleOf("lblInfo", 0) & SS_TYPEMASK, static_cast<DWORD>(SS_CENTER));
  EXPECT_EQ(styleOf("lblTrans") & SS_TYPEMASK, static_cast<DWORD>(SS_RIGHT));
  EXPECT_TRUE(styleOf("lblTrans") & WS_BORDER);
  EXPECT_TRUE(styleOf("lblDrop") & WS_BORDER);
  EXPECT_TRUE(styleOf("txtInput", 0) & ES_RIGHT);
  EXPECT_EQ(styleOf("lblCreater", 1) & SS_TYPEMASK, static_cast<DWORD>(SS_LEFT));  // wraps
  EXPECT_EQ(styleOf("cmbDrawPoint") & 3, static_cast<DWORD>(CBS_DROPDOWNLIST));

  HWND anchors = C("cmbDrawPoint");
  ASSERT_EQ(SendMessageW(anchors, CB_GETCOUNT, 0, 0), 4);
  for (int i = 0; i < 4; ++i) {
    wchar_t text[32] = {};
    SendMessageW(anchors, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(win::Utf8(text), forms::kAnchors[i]);
  }
  EXPECT_EQ(SendMessageW(anchors, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(WinMainWindowTest, StartsFromTheSettingsAndTheStyles) {
  struct Case {
    const char* what;
    std::int16_t rateHold, wallpaper, transparent, pictureType;
    bool rate, wallpaperTicked, wallpaperEnabled;
    const char* trans;
  };
  const Case cases[] = {
      {"defaults", 1, 0, 40, 0, true, false, true, "60%"},
      {"RateHold 2 is not 1", 2, 1, 100, 0, false, true, true, "0%"},
      {"JPEG keeps the tick, disabled", 0, 1, 0, 1, false, true, false, "100%"},
      {"a stored value beyond the bar", 1, 0, 250, 2, true, false, false, "0%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    backend.settings_.RateHold = c.rateHold;
    backend.settings_.SetWallPaper = c.wallpaper;
    backend.settings_.Transparent = c.transparent;
    backend.settings_.PictureType = c.pictureType;
    win::MainWindow& w = Open();
    EXPECT_EQ(win::WindowText(C("txtInput", 0)), "200");
    EXPECT_EQ(win::WindowText(C("txtInput", 1)), "180");
    EXPECT_EQ(IsChecked(C("chkRate")), c.rate);
    EXPECT_EQ(IsChecked(C("chkWallpaper")), c.wallpaperTicked);
    EXPECT_EQ(IsWindowEnabled(C("chkWallpaper")) != 0, c.wallpaperEnabled);
    EXPECT_FALSE(IsChecked(C("chkPreview")));
    EXPECT_EQ(win::WindowText(C("lblTrans")), c.trans);
    EXPECT_EQ(backend.settings_.Transparent, c.transparent);  // the stored value is kept
    // The styles by name, a blank name by its file's; the first one's author and description.
    HWND styles = C("cmbStyle");
    ASSERT_EQ(SendMessageW(styles, CB_GETCOUNT, 0, 0), 2);
    wchar_t text[32] = {};
    SendMessageW(styles, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(win::Utf8(text), "b.style");
    EXPECT_EQ(win::WindowText(styles), "Alpha");
    EXPECT_EQ(win::WindowText(C("lblCreater", 0)), "作者A");
    EXPECT_EQ(win::WindowText(C("lblCreater", 1)), "説明A");
    EXPECT_EQ(w.PanelPercent(), std::stoi(c.trans));
  }
}

TEST_F(WinMainWindowTest, ChoosingAStyleShowsItsAuthorAndALostOneAnError) {
  win::MainWindow& w = Open();
  SendMessageW(C("cmbStyle"), CB_SETCURSEL, 1, 0);
  SendMessageW(w.hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(C("cmbStyle")), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(C("cmbStyle")));
  EXPECT_EQ(win::WindowText(C("lblCreater", 0)), "作者B");
  std::filesystem::remove(folder / "b.style");
  w.OnStyleSelected();
  EXPECT_EQ(win::WindowText(C("lblCreater", 0)), messages::kStyleError);
  EXPECT_EQ(win::WindowText(C("lblCreater", 1)), messages::kStyleError);

  backend.styles.clear();
  Open();
  EXPECT_EQ(win::WindowText(C("lblCreater", 1)), messages::kNoStyleFiles);
}

TEST_F(WinMainWindowTest, TheTransparencyBarMovesInTensWithinItsRange) {
  win::MainWindow& w = Open();
  HWND bar = C("vscTrans");
  const auto scroll = [&](WORD code, WORD pos = 0) {
    SendMessageW(w.hwnd(), WM_VSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(bar));
    return win::WindowText(C("lblTrans"));
  };
  EXPECT_EQ(scroll(SB_LINEDOWN), "50%");  // the lower arrow: more transparent
  EXPECT_EQ(scroll(SB_PAGEDOWN), "40%");
  EXPECT_EQ(scroll(SB_LINEUP), "50%");
  EXPECT_EQ(scroll(SB_BOTTOM), "0%");
  EXPECT_EQ(scroll(SB_LINEDOWN), "0%");
  EXPECT_EQ(w.PanelPercent(), 0);
  EXPECT_EQ(scroll(SB_TOP), "100%");
  EXPECT_EQ(scroll(SB_LINEUP), "100%");
  EXPECT_EQ(backend.settings_.Transparent, 40);  // never written back
}

TEST_F(WinMainWindowTest, TheMobilePresetSetsTheSizeAndJpeg) {
  backend.settings_.SetWallPaper = 1;
  Open();
  Click(C("cmdMobile"));
  EXPECT_EQ(win::WindowText(C("txtInput", 0)), "240");
  EXPECT_EQ(win::WindowText(C("txtInput", 1)), "320");
  EXPECT_EQ(backend.settings_.PictureType, 1);
  EXPECT_FALSE(IsWindowEnabled(C("chkWallpaper")));
  EXPECT_TRUE(IsChecked(C("chkWallpaper")));
  EXPECT_FALSE(std::filesystem::exists(folder / "Morvi.ini"));  // the next save writes it
}

TEST_F(WinMainWindowTest, TheSizeBoxesFollowThePrimaryMonitorUntilASizeIsTyped) {
  win::MainWindow& w = Open();
  screen = {1920, 1080};
  SendMessageW(w.hwnd(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
  EXPECT_EQ(win::WindowText(C("txtInput", 0)), "1920");
  EXPECT_EQ(win::WindowText(C("txtInput", 1)), "1080");
  win::SetWindowText(C("txtInput", 0), "800");
  screen = {2560, 1440};
  w.RefreshSizeBoxes();
  EXPECT_EQ(win::WindowText(C("txtInput", 0)), "800");
  EXPECT_EQ(win::WindowText(C("txtInput", 1)), "1080");
  // A drop reads the boxes after the same check.
  win::SetWindowText(C("txtInput", 0), "2560");
  win::SetWindowText(C("txtInput", 1), "1440");
  screen = {1280, 1024};
  EXPECT_TRUE(w.Run({"C:\\a.bmp"}));
  ASSERT_EQ(backend.runs.size(), 1u);
  EXPECT_EQ(backend.runs[0].widthText, "1280");
  EXPECT_EQ(backend.runs[0].heightText, "1024");
  EXPECT_FALSE(w.Run({}));  // no file, no run
  EXPECT_EQ(backend.runs.size(), 1u);
}

TEST_F(WinMainWindowTest, CloseEndsTheWindowAndTheAboutDialogStays) {
  win::MainWindow& w = Open();
  Click(C("cmdHelp"));
  ASSERT_NE(w.About(), nullptr);
  HWND about = w.About()->hwnd();
  Click(C("cmdOK"));
  EXPECT_EQ(w.hwnd(), nullptr);
  EXPECT_TRUE(IsWindow(about));
  DestroyWindow(about);
  EXPECT_FALSE(IsWindow(about));
}

TEST_F(WinMainWindowTest, ADropOnTheDropAreaRunsWithItsNamesAsUtf8) {
  win::MainWindow& w = Open();
  SetWindowTextW(C("txtInput", 0), L"\xFF11\xFF10\xFF12\xFF14");  // "１０２４", full width
  Click(C("chkPreview"));
  bool runningInside = false, busyInside = false, waitPointer = false;
  backend.during = [&](WindowReporter& reporter) {
    runningInside = w.Running();
    reporter.SetBusy(true);
    busyInside = w.Busy();
    waitPointer = GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
    reporter.ShowMessage(MessageIcon::Warning, "途中の知らせ");
    // A second drop while the first one's message box is open is refused.
    PostMessageW(w.hwnd(), WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeDrop({L"C:\\second.bmp"}, InDropArea())), 0);
    Pump();
  };
  const std::vector<std::wstring> names = {L"C:\\写真\\富士山 一月.jpg", L"C:\\b.bmp"};
  ASSERT_TRUE(PostMessageW(w.hwnd(), WM_DROPFILES,
                           reinterpret_cast<WPARAM>(MakeDrop(names, InDropArea())), 0));
  PumpUntil([&] { return !backend.runs.empty() && !w.Running(); });
  ASSERT_EQ(backend.runs.size(), 1u);
  const WindowDrop& drop = backend.runs[0];
  EXPECT_EQ(drop.files, (std::vector<std::string>{"C:\\写真\\富士山 一月.jpg", "C:\\b.bmp"}));
  EXPECT_EQ(drop.widthText, "1024");
  EXPECT_EQ(drop.heightText, "180");
  EXPECT_TRUE(drop.keepRatio);
  EXPECT_TRUE(drop.preview);
  EXPECT_EQ(drop.drawPoint, 0);
  EXPECT_EQ(drop.styleFile, backend.styles[0].path);
  EXPECT_EQ(drop.panelPercent, 60);
  EXPECT_TRUE(runningInside);
  EXPECT_TRUE(busyInside);
  EXPECT_TRUE(waitPointer);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, w.hwnd());
  EXPECT_EQ(boxes[0].icon, MessageIcon::Warning);
  EXPECT_EQ(boxes[0].text, "途中の知らせ");
  EXPECT_FALSE(w.Busy());  // the pointer is back once the run is done

  // Outside the drop area (on the buttons' row) nothing runs.
  backend.during = nullptr;
  const PixelRect ok =
      forms::PixelsInForm(forms::MainForm(), *forms::Find(forms::MainForm(), "cmdOK"));
  PostMessageW(w.hwnd(), WM_DROPFILES,
               reinterpret_cast<WPARAM>(MakeDrop({L"C:\\c.bmp"}, {ok.left + 2, ok.top + 2})), 0);
  // The drop area's caption is part of it.
  const PixelRect caption =
      forms::PixelsInForm(forms::MainForm(), *forms::Find(forms::MainForm(), "lblInfo", 0));
  PostMessageW(
      w.hwnd(), WM_DROPFILES,
      reinterpret_cast<WPARAM>(MakeDrop({L"C:\\d.bmp"}, {caption.left + 1, caption.top + 1})), 0);
  PumpUntil([&] { return backend.runs.size() == 2; });
  ASSERT_EQ(backend.runs.size(), 2u);
  EXPECT_EQ(backend.runs[1].files, std::vector<std::string>{"C:\\d.bmp"});
}

TEST_F(WinMainWindowTest, TheOptionsDialogStandsByItsTableAndStores) {
  win::MainWindow& w = Open();
  backend.settings_.PictureType = 2;
  backend.settings_.Quality = 80;
  answerOptions = [this](win::SaveOptionWindow& dialog) {
    ExpectTheTable(forms::SaveOptionForm(), dialog.hwnd(),
                   [&dialog](const Control& c) { return dialog.Control(c.name, c.index); });
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(dialog.hwnd(), GWL_STYLE));
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_EQ(GetWindow(dialog.hwnd(), GW_OWNER), window->hwnd());
    EXPECT_TRUE(IsChecked(dialog.Control("optSaveType", 2)));
    EXPECT_EQ(dialog.Quality(), 80);
    SendMessageW(dialog.hwnd(), WM_HSCROLL, SB_LINERIGHT,
                 reinterpret_cast<LPARAM>(dialog.Control("hscQuality")));
    EXPECT_EQ(dialog.Quality(), 90);
    Click(dialog.Control("optSaveType", 0));
    EXPECT_FALSE(IsChecked(dialog.Control("optSaveType", 2)));  // one group
    Click(dialog.Control("cmdFunction", 1));
    EXPECT_TRUE(dialog.Closed());
  };
  backend.settings_.SetWallPaper = 1;
  Click(C("cmdMobile"));  // JPEG: the wallpaper box disabled
  backend.settings_.PictureType = 2;
  Click(C("cmdSaveOption"));
  EXPECT_EQ(backend.settings_.PictureType, 0);
  EXPECT_EQ(backend.settings_.Quality, 90);
  EXPECT_TRUE(IsWindowEnabled(C("chkWallpaper")));
  const std::string stored = ReadFile(folder / "Morvi.ini");
  EXPECT_NE(stored.find("Quality=90"), std::string::npos) << stored;

  // "閉じる" and the close box store nothing.
  for (UINT close : {0u, 1u}) {
    answerOptions = [close](win::SaveOptionWindow& dialog) {
      Click(dialog.Control("optSaveType", 1));
      if (close)
        SendMessageW(dialog.hwnd(), WM_CLOSE, 0, 0);
      else
        Click(dialog.Control("cmdFunction", 12));
      EXPECT_TRUE(dialog.Closed());
    };
    Click(C("cmdSaveOption"));
    EXPECT_EQ(backend.settings_.PictureType, 0);
  }
  EXPECT_TRUE(IsWindowEnabled(w.hwnd()));
}

TEST_F(WinMainWindowTest, AFailedStoreSaysWhyOverTheDialog) {
  Open();
  backend.path = folder / "missing" / "Morvi.ini";
  HWND dialogWindow = nullptr;
  answerOptions = [&](win::SaveOptionWindow& dialog) {
    dialogWindow = dialog.hwnd();
    dialog.OnFunction(1);
  };
  Click(C("cmdSaveOption"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, dialogWindow);
  EXPECT_EQ(boxes[0].icon, MessageIcon::Warning);
  EXPECT_EQ(boxes[0].text.rfind(std::string(messages::kSettingsNotSaved) + messages::kNewLine +
                                    PathText(backend.path),
                                0),
            0u)
      << boxes[0].text;
}

TEST_F(WinMainWindowTest, TheAboutDialogStandsByItsTableAndOpensTheHomePage) {
  win::MainWindow& w = Open();
  Click(C("cmdHelp"));
  win::AboutWindow* about = w.About();
  ASSERT_NE(about, nullptr);
  Click(C("cmdHelp"));
  EXPECT_EQ(w.About(), about);  // one at a time
  ExpectTheTable(forms::AboutForm(), about->hwnd(),
                 [about](const Control& c) { return about->Control(c.name, c.index); });
  EXPECT_EQ(win::WindowText(about->hwnd()), "Morviのﾊﾞｰｼﾞｮﾝ情報");
  // It may outlive the main window, and stays out of the taskbar.
  HWND owner = GetWindow(about->hwnd(), GW_OWNER);
  EXPECT_NE(owner, w.hwnd());
  EXPECT_NE(owner, nullptr);
  EXPECT_FALSE(IsWindowVisible(owner));
  EXPECT_FALSE(GetWindowLongPtrW(about->hwnd(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
  POINT corner{0, 0};
  ClientToScreen(about->hwnd(), &corner);
  EXPECT_EQ(corner.x, forms::Pixels(forms::kAboutLeft));
  EXPECT_EQ(corner.y, forms::Pixels(forms::kAboutTop));
  EXPECT_EQ(win::WindowText(about->Control("lblVersion")), win::VersionText());
  EXPECT_EQ(win::VersionText().rfind("Ver  ", 0), 0u);
  EXPECT_EQ(win::WindowText(about->Control("lblDsp", 1)),
            std::string(forms::kHomePageLead) + forms::kHomePage);

  for (int line : {0, 1}) {
    HWND link = about->Control("lblDsp", line);
    SendMessageW(about->hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(link), STN_CLICKED),
                 reinterpret_cast<LPARAM>(link));
  }
  EXPECT_EQ(opened, (std::vector<std::string>{forms::kHomePage, forms::kHomePage}));
  EXPECT_TRUE(boxes.empty());
  openResult = false;
  about->OpenHomePage();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, MessageIcon::Error);
  EXPECT_EQ(boxes[0].text,
            std::string(messages::kWebPageFailed) + messages::kNewLine + forms::kHomePage);

  Click(about->Control("cmdOK"));
  EXPECT_EQ(w.About(), nullptr);
}

TEST(WinMessageBox, EachIconIsTheSystemsOwn) {
  EXPECT_EQ(win::MessageBoxIcon(MessageIcon::Information), static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(win::MessageBoxIcon(MessageIcon::Warning), static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(win::MessageBoxIcon(MessageIcon::Error), static_cast<UINT>(MB_ICONERROR));
}

}  // namespace
}  // namespace morvi::test

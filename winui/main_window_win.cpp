/*
 * Builds a window from a form table, fills its controls from a backend's settings and styles, and
 * turns dropped files into runs of that backend. Messages enter through Handle; a drop goes from
 * there to OnDropFiles and on to Run, which reads the controls with ReadControls and hands them
 * over with a Reporter for messages and the pointer. The controls must be built before
 * InitMainWindow, which looks them up by name. A message box open during a run still lets messages
 * in, so running_ keeps a second run out.
 */
#include "winui/main_window_win.h"

#include <commctrl.h>
// After windows.h:
#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "profiles/style.h"
#include "winui/drop_files.h"
#include "winui/win_text.h"

namespace morvi::win {
namespace {

constexpr const wchar_t* kMainClass = L"MorviMain";
// A fixed single border with a minimise button and no maximise button.
constexpr DWORD kMainStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// The scroll bar runs from 0 to 100, and panelPercent_ is its complement.
constexpr int kTransMax = 100, kTransStep = 10;

// The style's name, or its file's name when the name is blank: an entry is never empty.
std::string EntryText(const WindowStyle& style) {
  if (style.info.Name.find_first_not_of(" \t") != std::string::npos) return style.info.Name;
  return style.fileName;
}

// Settings.PictureType 1 and 2 write JPEG and PNG; every other value writes BMP, the one
// format that can become the wallpaper.
bool WritesBmp(std::int16_t pictureType) { return pictureType != 1 && pictureType != 2; }

}  // namespace

// Message boxes over the window; the busy pointer while a run works (an arrow over a message
// box, which waits for a click).
class MainWindow::Reporter : public WindowReporter {
 public:
  explicit Reporter(MainWindow& window) : window_(window) {}
  void ShowMessage(MessageIcon icon, const std::string& text) override {
    window_.services_.messageBox(window_.hwnd_, icon, text);
  }
  // SetCursor changes the pointer at once, without waiting for the mouse to move; busy_ makes
  // later WM_SETCURSOR messages keep the busy pointer.
  void SetBusy(bool busy) override {
    window_.busy_ = busy;
    SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
  }

 private:
  MainWindow& window_;
};

std::string SizeBoxText(const std::wstring& text) {
  if (text.empty()) return {};
  // Without a buffer NormalizeString returns only an estimate of the length, which may be too
  // large, so the second call's count cuts the string to size. If either call fails, the text goes
  // on unfolded.
  const int size =
      NormalizeString(NormalizationKC, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return Utf8(text);
  std::wstring folded(static_cast<std::size_t>(size), L'\0');
  const int made = NormalizeString(NormalizationKC, text.c_str(), static_cast<int>(text.size()),
                                   folded.data(), size);
  if (made <= 0) return Utf8(text);
  folded.resize(static_cast<std::size_t>(made));
  return Utf8(folded);
}

MainWindow::MainWindow(MainWindowServices services) : services_(std::move(services)) {
  // Defaults are set here, so later code calls messageBox and screenSize without testing them.
  if (!services_.messageBox) services_.messageBox = ShowMessageBox;
  if (!services_.screenSize)
    services_.screenSize = [] {
      return SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    };
  const forms::Form& form = forms::MainForm();
  const int dpi = ScreenDpi();
  font_ = MakeUiFont(dpi);
  RegisterOnce(kMainClass, &WindowProc<MainWindow>);
  const SIZE outer =
      OuterSize(kMainStyle, 0, forms::Pixels(form.width, dpi), forms::Pixels(form.height, dpi));
  hwnd_ = CreateWindowExW(0, kMainClass, Wide(form.caption).c_str(), kMainStyle, CW_USEDEFAULT,
                          CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr,
                          GetModuleHandleW(nullptr), this);
  if (!hwnd_) return;
  controls_.Build(hwnd_, form, dpi, font_, font_);
  SetScrollBar(Control("vscTrans"), 0, kTransMax, 0);
  AddTooltips();
  DragAcceptFiles(hwnd_, TRUE);
  HoldProgram();
  InitMainWindow();
}

// A window closed earlier has cleared hwnd_ in WM_NCDESTROY, so it is not destroyed twice. The
// font goes last because the controls draw with it.
MainWindow::~MainWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
  DeleteObject(font_);
}

void MainWindow::AddTooltips() {
  tooltip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  for (const forms::Control& c : forms::MainForm().controls) {
    if (!c.tip) continue;
    std::wstring tip = Wide(c.tip);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // uId is taken as a window handle, and the tooltip subclasses that control to see the mouse
    // itself, so no messages need relaying. It copies the text, so tip need not outlive the call.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(Control(c.name, c.index));
    tool.lpszText = tip.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

bool MainWindow::Checked(const char* name) const {
  return SendMessageW(Control(name), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainWindow::SetChecked(const char* name, bool checked) {
  SendMessageW(Control(name), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void MainWindow::InitMainWindow() {
  const SIZE screen = services_.screenSize();
  SetWindowText(Control("txtInput", 0), std::to_string(screen.cx));
  SetWindowText(Control("txtInput", 1), std::to_string(screen.cy));
  // Lets RefreshSizeBoxes tell these numbers from ones the user typed.
  boxesScreen_ = screen;

  // OnStyleSelected and ReadControls index styles_ with the selection in cmbStyle, so the two are
  // filled together and in the same order.
  styles_ = services_.backend->Styles();
  HWND styleList = Control("cmbStyle");
  SendMessageW(styleList, CB_RESETCONTENT, 0, 0);
  for (const WindowStyle& style : styles_)
    SendMessageW(styleList, CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(Wide(EntryText(style)).c_str()));
  SendMessageW(styleList, CB_SETCURSEL, styles_.empty() ? WPARAM(-1) : 0, 0);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the labels are filled by a direct call.
  OnStyleSelected();

  HWND anchors = Control("cmbDrawPoint");
  SendMessageW(anchors, CB_RESETCONTENT, 0, 0);
  for (const char* anchor : forms::kAnchors)
    SendMessageW(anchors, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(anchor).c_str()));
  SendMessageW(anchors, CB_SETCURSEL, 0, 0);

  const Settings& settings = services_.backend->settings();
  SetChecked("chkRate", settings.RateHold == 1);
  SetChecked("chkFill", settings.Fill == 1);
  SetChecked("chkPanelAuto", settings.PanelAuto == 1);
  SetChecked("chkWallpaper", settings.SetWallPaper == 1);
  SetChecked("chkPreview", false);

  // A hand-edited value outside the bar stands at its nearer end; the stored value is kept.
  const int transparency = std::clamp<int>(settings.Transparent, 0, kTransMax);
  // A stored 130 stands at 100 and gives a panelPercent_ of 0. SetScrollPos sends no WM_VSCROLL,
  // hence the direct call to OnTransChange.
  SetScrollPos(Control("vscTrans"), SB_CTL, transparency, TRUE);
  OnTransChange(transparency);

  UpdateWallpaperCheck();
  ShowWindow(hwnd_, SW_SHOW);
}

// To be called after a change of PictureType. Disabling the box leaves its tick, so going to JPEG
// and back to BMP keeps the user's choice.
void MainWindow::UpdateWallpaperCheck() {
  EnableWindow(Control("chkWallpaper"), WritesBmp(services_.backend->settings().PictureType));
}

void MainWindow::OnStyleSelected() {
  const auto index = static_cast<int>(SendMessageW(Control("cmbStyle"), CB_GETCURSEL, 0, 0));
  if (index < 0 || index >= static_cast<int>(styles_.size())) {
    SetWindowText(Control("lblCreater", 0), "");
    SetWindowText(Control("lblCreater", 1), styles_.empty() ? messages::kNoStyleFiles : "");
    return;
  }
  StyleInfo info;
  // The file is read afresh, so one deleted since the list was filled shows the error text in both
  // labels.
  if (!ReadStyleInfo(styles_[static_cast<std::size_t>(index)].path, info))
    info = StyleInfo{messages::kStyleError, messages::kStyleError, messages::kStyleError};
  SetWindowText(Control("lblCreater", 0), info.User);
  SetWindowText(Control("lblCreater", 1), info.Info);
}

// The bar's value is turned round: 40 gives a panelPercent_ of 60 and the label "60%". The focus
// moves only once the window is visible, so filling it before it is shown leaves the focus alone.
void MainWindow::OnTransChange(int value) {
  panelPercent_ = 100 - value;
  SetWindowText(Control("lblTrans"), std::to_string(panelPercent_) + "%");
  if (IsWindowVisible(hwnd_)) SetFocus(Control("cmdSaveOption"));
}

void MainWindow::OnSaveOption() {
  SaveOptionWindow dialog(hwnd_, services_.backend->settings(), services_.backend->settingsPath(),
                          services_.messageBox);
  if (services_.runOptions)
    services_.runOptions(dialog);
  else
    dialog.RunModal();
  // The dialog edits the backend's own settings, so the picture format may have changed.
  UpdateWallpaperCheck();
}

// While about_ is set, another press only brings that window forward; the callback clears it, so
// the press after closing opens a new one.
void MainWindow::OnHelp() {
  if (!about_)
    about_ = AboutWindow::Open(services_.openWebPage, services_.messageBox,
                               [this] { about_ = nullptr; });
  if (about_) SetForegroundWindow(about_->hwnd());
}

void MainWindow::OnMobile() {
  SetWindowText(Control("txtInput", 0), "240");
  SetWindowText(Control("txtInput", 1), "320");
  services_.backend->settings().PictureType = 1;  // written by the next save
  UpdateWallpaperCheck();
  SetFocus(Control("cmdSaveOption"));
}

void MainWindow::RefreshSizeBoxes() {
  const SIZE screen = services_.screenSize();
  if ((screen.cx == boxesScreen_.cx && screen.cy == boxesScreen_.cy) || screen.cx <= 0 ||
      screen.cy <= 0)
    return;
  // Boxes filled for 1920 by 1080 become 1280 by 720 with the screen; if either box holds another
  // number, both stay as they are.
  if (WindowText(Control("txtInput", 0)) == std::to_string(boxesScreen_.cx) &&
      WindowText(Control("txtInput", 1)) == std::to_string(boxesScreen_.cy)) {
    SetWindowText(Control("txtInput", 0), std::to_string(screen.cx));
    SetWindowText(Control("txtInput", 1), std::to_string(screen.cy));
  }
  // Moved on even when the boxes were left alone, so the next change compares them with the latest
  // screen size.
  boxesScreen_ = screen;
}

WindowDrop MainWindow::ReadControls(std::vector<std::string> files) const {
  const auto text = [this](const char* name, int index) {
    HWND box = Control(name, index);
    // One unit more leaves room for the terminating null. The reported length can exceed the real
    // one, so the string is cut to what was copied.
    std::wstring wide(static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
    wide.resize(
        static_cast<std::size_t>(GetWindowTextW(box, wide.data(), static_cast<int>(wide.size()))));
    return SizeBoxText(wide);
  };
  WindowDrop drop;
  drop.files = std::move(files);
  drop.widthText = text("txtInput", 0);
  drop.heightText = text("txtInput", 1);
  drop.keepRatio = Checked("chkRate");
  drop.fill = Checked("chkFill");
  drop.panelAuto = Checked("chkPanelAuto");
  drop.drawPoint =
      static_cast<std::int16_t>(SendMessageW(Control("cmbDrawPoint"), CB_GETCURSEL, 0, 0));
  const auto style = static_cast<int>(SendMessageW(Control("cmbStyle"), CB_GETCURSEL, 0, 0));
  // With nothing selected the index is -1 and styleFile stays empty.
  if (style >= 0 && style < static_cast<int>(styles_.size()))
    drop.styleFile = styles_[static_cast<std::size_t>(style)].path;
  drop.wallpaper = Checked("chkWallpaper");  // a disabled box keeps its tick
  drop.wallpaperEnabled = IsWindowEnabled(Control("chkWallpaper")) != FALSE;
  drop.preview = Checked("chkPreview");
  drop.panelPercent = panelPercent_;
  return drop;
}

bool MainWindow::Run(std::vector<std::string> files) {
  if (running_ || files.empty()) return false;
  running_ = true;
  // Must come before ReadControls, or the run would use the old screen size.
  RefreshSizeBoxes();
  Reporter reporter(*this);
  services_.backend->Run(ReadControls(std::move(files)), reporter);
  // Takes the busy pointer off if the backend returned with it still on.
  if (busy_) reporter.SetBusy(false);
  running_ = false;
  return true;
}

void MainWindow::OnDropFiles(HDROP drop) {
  // Only the drop area takes files, its caption included.
  POINT at{};
  // The point is in client coordinates, and the result is false for a drop on the window's own
  // caption or frame. The label's rectangle is in screen coordinates, so it is converted before
  // the two are compared.
  const bool inClientArea = DragQueryPoint(drop, &at);
  RECT area{};
  GetWindowRect(Control("lblDrop"), &area);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&area), 2);
  std::vector<std::string> files;
  if (inClientArea && PtInRect(&area, at)) files = DroppedFiles(drop);
  // DragFinish frees the drop's memory, so the names are copied out before it. The run comes
  // after, as it may wait on a message box.
  DragFinish(drop);
  if (!files.empty()) Run(std::move(files));
}

void MainWindow::OnCommand(int id, int code) {
  if (id == controls_.IdOf("cmbStyle") && code == CBN_SELCHANGE) OnStyleSelected();
  if (code != BN_CLICKED) return;
  if (id == controls_.IdOf("cmdSaveOption")) OnSaveOption();
  if (id == controls_.IdOf("cmdHelp")) OnHelp();
  if (id == controls_.IdOf("cmdMobile")) OnMobile();
  // Stays last: WM_NCDESTROY arrives inside this call and clears hwnd_.
  if (id == controls_.IdOf("cmdOK")) DestroyWindow(hwnd_);
}

LRESULT MainWindow::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_VSCROLL:
      if (reinterpret_cast<HWND>(lParam) == Control("vscTrans"))
        OnTransChange(MoveScrollBar(Control("vscTrans"), wParam, 0, kTransMax, kTransStep));
      return 0;
    case WM_DISPLAYCHANGE:
      RefreshSizeBoxes();
      break;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_SETCURSOR:
      // Windows asks again as the mouse moves, and DefWindowProcW would put the class's pointer
      // back; TRUE stops that. The frame keeps its own pointers.
      if (busy_ && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_CTLCOLORSTATIC:
      if (HBRUSH brush = controls_.StaticColours(reinterpret_cast<HDC>(wParam),
                                                 reinterpret_cast<HWND>(lParam)))
        return reinterpret_cast<LRESULT>(brush);
      break;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      // This is the last message a window gets; the null handle tells the destructor that the
      // window is gone.
      hwnd_ = nullptr;
      ReleaseProgram();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace morvi::win

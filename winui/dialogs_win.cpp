#include "winui/dialogs_win.h"

#include <algorithm>
#include <utility>

#include "files/path_text.h"
#include "windows/desktop_win.h"
#include "winui/win_text.h"

namespace morvi::win {
namespace {

constexpr const wchar_t* kSaveOptionClass = L"MorviSaveOption";
constexpr const wchar_t* kAboutClass = L"MorviAbout";
// A fixed dialog border without minimise and maximise buttons.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME;
constexpr int kQualityMin = 10, kQualityMax = 100, kQualityStep = 10;

int openWindows = 0;

// The About dialog belongs to no window of the program but stays out of the taskbar, as an
// owned window does: its owner is this hidden one, which lives as long as the process.
HWND HiddenOwner() {
  static HWND owner = [] {
    RegisterOnce(L"MorviHiddenOwner", DefWindowProcW);
    return CreateWindowExW(0, L"MorviHiddenOwner", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }();
  return owner;
}

// A dialog of `form` whose client area's corner is at `clientCorner` on the screen; without
// one, centred over its owner (on the primary monitor's work area without an owner).
HWND MakeFormWindow(const wchar_t* windowClass, const forms::Form& form, const std::string& caption,
                    HWND owner, int dpi, const POINT* clientCorner, void* self) {
  const SIZE outer = OuterSize(kDialogStyle, kDialogExStyle, forms::Pixels(form.width, dpi),
                               forms::Pixels(form.height, dpi));
  int x = 0, y = 0;
  if (clientCorner) {
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, kDialogStyle, FALSE, kDialogExStyle);
    x = clientCorner->x + frame.left;
    y = clientCorner->y + frame.top;
  } else {
    RECT around{};
    if (!owner || !GetWindowRect(owner, &around))
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
    x = std::max(0L, around.left + (around.right - around.left - outer.cx) / 2);
    y = std::max(0L, around.top + (around.bottom - around.top - outer.cy) / 2);
  }
  return CreateWindowExW(kDialogExStyle, windowClass, Wide(caption).c_str(), kDialogStyle, x, y,
                         outer.cx, outer.cy, owner, nullptr, GetModuleHandleW(nullptr), self);
}

}  // namespace

UINT MessageBoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Warning:
      return MB_ICONWARNING;
    case MessageIcon::Error:
      return MB_ICONERROR;
    case MessageIcon::Information:
      break;
  }
  return MB_ICONINFORMATION;
}

void ShowMessageBox(HWND owner, MessageIcon icon, const std::string& text) {
  MessageBoxW(owner, Wide(text).c_str(), Wide(messages::kCaption).c_str(),
              MB_OK | MessageBoxIcon(icon));
}

void HoldProgram() { ++openWindows; }

void ReleaseProgram() {
  if (--openWindows == 0) PostQuitMessage(0);
}

std::string VersionText() {
  return forms::kVersionLead + std::to_string(MORVI_VERSION_MAJOR) + "." +
         std::to_string(MORVI_VERSION_MINOR) + "." + std::to_string(MORVI_VERSION_PATCH);
}

// frmSaveOption

SaveOptionWindow::SaveOptionWindow(HWND owner, Settings& settings,
                                   std::filesystem::path settingsPath, MessageBoxer boxes)
    : owner_(owner),
      settings_(settings),
      settingsPath_(std::move(settingsPath)),
      boxes_(std::move(boxes)) {
  const forms::Form& form = forms::SaveOptionForm();
  const int dpi = ScreenDpi();
  font_ = MakeUiFont(dpi);
  RegisterOnce(kSaveOptionClass, &WindowProc<SaveOptionWindow>);
  hwnd_ = MakeFormWindow(kSaveOptionClass, form, form.caption, owner, dpi, nullptr, this);
  if (!hwnd_) return;
  controls_.Build(hwnd_, form, dpi, font_, font_);
  SetScrollBar(Control("hscQuality"), kQualityMin, kQualityMax, 50);
  ShowOptions();
}

SaveOptionWindow::~SaveOptionWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
  DeleteObject(font_);
}

void SaveOptionWindow::ShowOptions() {
  const int type =
      settings_.PictureType == 1 || settings_.PictureType == 2 ? settings_.PictureType : 0;
  for (int i = 0; i < 3; ++i)
    SendMessageW(Control("optSaveType", i), BM_SETCHECK, i == type ? BST_CHECKED : BST_UNCHECKED,
                 0);
  // A hand-edited Quality outside 10..100 shows at the nearer end; "登録" then stores that.
  SetScrollPos(Control("hscQuality"), SB_CTL,
               std::clamp<int>(settings_.Quality, kQualityMin, kQualityMax), TRUE);
}

int SaveOptionWindow::Quality() const { return GetScrollPos(controls_.Get("hscQuality"), SB_CTL); }

void SaveOptionWindow::StoreOptions() {
  const auto checked = [this](int i) {
    return SendMessageW(Control("optSaveType", i), BM_GETCHECK, 0, 0) == BST_CHECKED;
  };
  settings_.PictureType = checked(1) ? 1 : checked(2) ? 2 : 0;
  settings_.Quality = static_cast<std::int16_t>(Quality());
  const WriteResult saved = SaveSettings(settingsPath_, settings_);
  if (saved.ok) return;
  std::string text =
      std::string(messages::kSettingsNotSaved) + messages::kNewLine + PathText(settingsPath_);
  if (const std::string why = messages::WriteFailureText(saved); !why.empty())
    text += messages::kNewLine + why;
  boxes_(hwnd_, MessageIcon::Warning, text);
}

void SaveOptionWindow::OnFunction(int index) {
  if (index == 1) StoreOptions();
  if (hwnd_) DestroyWindow(hwnd_);
}

void SaveOptionWindow::RunModal() {
  if (!hwnd_) return;
  const bool ownerWasEnabled = owner_ && !EnableWindow(owner_, FALSE);
  ShowWindow(hwnd_, SW_SHOW);
  MSG message;
  while (hwnd_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(hwnd_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (ownerWasEnabled) EnableWindow(owner_, TRUE);
  if (owner_) SetActiveWindow(owner_);
}

void SaveOptionWindow::OnScroll(WPARAM wParam) {
  MoveScrollBar(Control("hscQuality"), wParam, kQualityMin, kQualityMax, kQualityStep);
  if (IsWindowVisible(hwnd_)) SetFocus(Control("cmdFunction", 1));
}

LRESULT SaveOptionWindow::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == controls_.IdOf("cmdFunction", 1)) OnFunction(1);
        if (LOWORD(wParam) == controls_.IdOf("cmdFunction", 12)) OnFunction(12);
        if (LOWORD(wParam) == IDCANCEL) OnFunction(12);  // Esc
      }
      return 0;
    case WM_HSCROLL:
      OnScroll(wParam);
      return 0;
    case WM_CTLCOLORSTATIC:
      if (HBRUSH brush = controls_.StaticColours(reinterpret_cast<HDC>(wParam),
                                                 reinterpret_cast<HWND>(lParam)))
        return reinterpret_cast<LRESULT>(brush);
      break;
    case WM_CLOSE:  // the close box stores nothing
      OnFunction(12);
      return 0;
    case WM_DESTROY:
      hwnd_ = nullptr;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// frmAbout

AboutWindow* AboutWindow::Open(WebOpener openWebPage, MessageBoxer boxes,
                               std::function<void()> closed) {
  auto* about = new AboutWindow(std::move(openWebPage), std::move(boxes), std::move(closed));
  if (!about->hwnd_) {
    delete about;
    return nullptr;
  }
  return about;
}

AboutWindow::AboutWindow(WebOpener openWebPage, MessageBoxer boxes, std::function<void()> closed)
    : openWebPage_(std::move(openWebPage)), boxes_(std::move(boxes)), closed_(std::move(closed)) {
  const forms::Form& form = forms::AboutForm();
  const int dpi = ScreenDpi();
  font_ = MakeUiFont(dpi);
  titleFont_ = MakeUiFont(dpi, 1425, L"MS UI Gothic");
  // The client area's corner at its fixed place from the primary monitor's corner, which is
  // where Windows puts the origin of the desktop.
  const POINT corner{forms::Pixels(forms::kAboutLeft, dpi), forms::Pixels(forms::kAboutTop, dpi)};
  RegisterOnce(kAboutClass, &WindowProc<AboutWindow>);
  hwnd_ =
      MakeFormWindow(kAboutClass, form, std::string(messages::kCaption) + forms::kAboutCaptionTail,
                     HiddenOwner(), dpi, &corner, this);
  if (!hwnd_) return;
  controls_.Build(hwnd_, form, dpi, font_, titleFont_);
  SetWindowText(Control("lblVersion"), VersionText());
  SetWindowText(Control("lblDsp", 1), std::string(forms::kHomePageLead) + forms::kHomePage);
  const int icon = GetSystemMetrics(SM_CXICON);
  SendMessageW(Control("picIcon"), STM_SETICON,
               reinterpret_cast<WPARAM>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1),
                                                   IMAGE_ICON, icon, icon, LR_SHARED)),
               0);
  HoldProgram();
  ShowWindow(hwnd_, SW_SHOW);
}

AboutWindow::~AboutWindow() {
  DeleteObject(font_);
  DeleteObject(titleFont_);
}

void AboutWindow::OpenHomePage() {
  const bool opened = openWebPage_ ? openWebPage_(forms::kHomePage)
                                   : OpenWithAssociatedProgram(forms::kHomePage).ok;
  if (!opened)
    boxes_(hwnd_, MessageIcon::Error,
           std::string(messages::kWebPageFailed) + messages::kNewLine + forms::kHomePage);
}

LRESULT AboutWindow::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == STN_CLICKED && (LOWORD(wParam) == controls_.IdOf("lblDsp", 0) ||
                                            LOWORD(wParam) == controls_.IdOf("lblDsp", 1)))
        OpenHomePage();
      else if (HIWORD(wParam) == BN_CLICKED &&
               (LOWORD(wParam) == controls_.IdOf("cmdOK") || LOWORD(wParam) == IDCANCEL))
        DestroyWindow(hwnd_);
      return 0;
    case WM_SETCURSOR: {
      const auto* control = controls_.ControlOf(reinterpret_cast<HWND>(wParam));
      if (control && (control->look & forms::kLink)) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
      if (HBRUSH brush = controls_.StaticColours(reinterpret_cast<HDC>(wParam),
                                                 reinterpret_cast<HWND>(lParam)))
        return reinterpret_cast<LRESULT>(brush);
      break;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      if (closed_) closed_();
      ReleaseProgram();
      delete this;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace morvi::win

/*
 * Turns the rows of a form's table into child windows and answers for their fonts, colours and
 * scroll positions. Build walks the rows in order and stores one entry per row, so row i, the id
 * kFirstControlId + i and windows_[i] belong together; Get, IdOf and ControlOf are index
 * arithmetic on that match. StaticColours finds a control's row the same way and takes its colour
 * from there. The free functions carry no state and serve the windows that own such a form.
 */
#include "winui/form_controls.h"

#include <commctrl.h>

#include <algorithm>

#include "winui/win_text.h"

namespace morvi::win {
namespace {

using forms::Kind;

// What CreateWindowExW needs for one kind of control; a null windowClass means that the row gets
// no window.
struct ClassAndStyle {
  const wchar_t* windowClass;
  DWORD style;
  DWORD exStyle;
};

// The alignments are values of one style field, not separate bits, so only one may be chosen:
// kCentred wins over kRightAligned, and that over kWraps. A label with none of them stays on one
// line and is cut off at its edge.
DWORD LabelStyle(unsigned look) {
  DWORD style = SS_NOPREFIX;
  if (look & forms::kCentred)
    style |= SS_CENTER;
  else if (look & forms::kRightAligned)
    style |= SS_RIGHT;
  else if (look & forms::kWraps)
    style |= SS_LEFT;
  else
    style |= SS_LEFTNOWORDWRAP;
  if (look & forms::kBorder) style |= WS_BORDER;
  // Without SS_NOTIFY a static control tells its parent nothing of clicks.
  if (look & forms::kLink) style |= SS_NOTIFY;
  return style;
}

ClassAndStyle StyleOf(const forms::Control& c) {
  switch (c.kind) {
    case Kind::Label:
      return {L"STATIC", LabelStyle(c.look), 0};
    case Kind::Frame:
      return {L"BUTTON", BS_GROUPBOX, 0};
    case Kind::Button:
      return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case Kind::CheckBox:
      return {L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case Kind::Option:
      // Only the element with index 0 is a tab stop, so Tab enters the group once and the arrow
      // keys move within it.
      return {L"BUTTON", static_cast<DWORD>(BS_AUTORADIOBUTTON | (c.index == 0 ? WS_TABSTOP : 0)),
              0};
    case Kind::Edit:
      return {L"EDIT",
              ES_AUTOHSCROLL | WS_TABSTOP |
                  static_cast<DWORD>(c.look & forms::kRightAligned ? ES_RIGHT : ES_LEFT),
              WS_EX_CLIENTEDGE};
    case Kind::List:
      return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0};
    case Kind::VScroll:
      return {L"SCROLLBAR", SBS_VERT | WS_TABSTOP, 0};
    case Kind::HScroll:
      return {L"SCROLLBAR", SBS_HORZ | WS_TABSTOP, 0};
    // An empty static control; its visible colour is the background brush that StaticColours
    // returns.
    case Kind::Line:
      return {L"STATIC", SS_LEFT, 0};
    // SS_REALSIZECONTROL keeps the table's size; otherwise the control would resize itself to the
    // icon.
    case Kind::Icon:
      return {L"STATIC", SS_ICON | SS_REALSIZECONTROL, 0};
    case Kind::Area:
      break;
  }
  return {nullptr, 0, 0};
}

// A closed drop-down list is as high as its selection field, which follows the item height
// the list is given, not the height it was made with. What the list reports back may differ
// from what it was given (Wine adds the field's padding), so each step corrects the request.
void FitListHeight(HWND list, int height) {
  // Item -1 is the selection field. If the closed list measures 22 pixels and 20 are wanted, off
  // is -2 and the request shrinks by 2; four tries bound the loop should the height never settle.
  auto request = static_cast<int>(SendMessageW(list, CB_GETITEMHEIGHT, WPARAM(-1), 0));
  for (int tries = 0; tries < 4; ++tries) {
    RECT rect{};
    GetWindowRect(list, &rect);
    const int off = height - (rect.bottom - rect.top);
    if (off == 0) return;
    request += off;
    SendMessageW(list, CB_SETITEMHEIGHT, WPARAM(-1), request);
  }
}

// A scroll bar's new position for a scroll message: arrows and the track move by `step`.
int ScrolledTo(HWND bar, WPARAM wParam, int minimum, int maximum, int step) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  // The track position is read from the bar because the message itself carries only 16 bits of it.
  info.fMask = SIF_POS | SIF_TRACKPOS;
  GetScrollInfo(bar, SB_CTL, &info);
  int pos = info.nPos;
  switch (LOWORD(wParam)) {
    case SB_LINEUP:  // SB_LINELEFT
    case SB_PAGEUP:
      pos -= step;
      break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
      pos += step;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      pos = info.nTrackPos;
      break;
    case SB_TOP:
      pos = minimum;
      break;
    case SB_BOTTOM:
      pos = maximum;
      break;
    // Other codes, such as SB_ENDSCROLL, leave the position as it is.
    default:
      break;
  }
  // At 98 with a step of 5 and a maximum of 100, 103 becomes 100. `minimum` must not exceed
  // `maximum`, or std::clamp is undefined.
  return std::clamp(pos, minimum, maximum);
}

}  // namespace

void SetScrollBar(HWND bar, int minimum, int maximum, int value) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
  info.nMin = minimum;
  info.nMax = maximum;
  // With a page of 0 the thumb can reach `maximum` itself; a page larger than 1 would end the
  // range earlier.
  info.nPage = 0;
  info.nPos = value;
  SetScrollInfo(bar, SB_CTL, &info, TRUE);
}

// A scroll bar control does not move its own thumb, so the position is set here; without that it
// would spring back after a drag.
int MoveScrollBar(HWND bar, WPARAM wParam, int minimum, int maximum, int step) {
  const int pos = ScrolledTo(bar, wParam, minimum, maximum, step);
  SetScrollPos(bar, SB_CTL, pos, TRUE);
  return pos;
}

void RegisterOnce(const wchar_t* windowClass, WNDPROC proc) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // The first registration of a name stands; a later call with another `proc` changes nothing.
  if (GetClassInfoExW(instance, windowClass, &existing)) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Win32 takes a system colour as a class brush only with 1 added to its number.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = windowClass;
  RegisterClassExW(&wc);
}

// COLORREF keeps red in the lowest byte, so the outer bytes change places: 0x123456 becomes
// 0x563412.
COLORREF ToColorRef(std::uint32_t rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// The height is points / 72 * dpi, with 7200 for hundredths of a point: 900 at 96 dpi gives 12
// pixels, 1425 gives 19. The minus sign asks for character height instead of cell height. The
// caller owns the font and must delete it.
HFONT MakeUiFont(int dpi, int points100, const wchar_t* face) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  LOGFONTW font = metrics.lfMessageFont;
  font.lfHeight = -MulDiv(points100, dpi, 7200);
  font.lfWidth = 0;
  if (face) {
    lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    font.lfCharSet = SHIFTJIS_CHARSET;
  }
  return CreateFontIndirectW(&font);
}

// The adjusted rectangle's left and top turn negative as the frame grows outwards, hence the
// differences. No menu bar is counted.
SIZE OuterSize(DWORD style, DWORD exStyle, int width, int height) {
  RECT rect{0, 0, width, height};
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// Only the brushes are owned here; the fonts passed to Build stay the caller's to delete.
FormControls::~FormControls() {
  for (auto& [rgb, brush] : brushes_) DeleteObject(brush);
}

// Call it once per object, as entries are appended without clearing. `form` is kept by address and
// must outlive this object, and both fonts must outlive the controls that use them.
void FormControls::Build(HWND window, const forms::Form& form, int dpi, HFONT font,
                         HFONT titleFont) {
  form_ = &form;
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  int id = kFirstControlId;
  bool groupOpen = false;
  for (const forms::Control& c : form.controls) {
    const ClassAndStyle made = StyleOf(c);
    // The empty entry and the skipped id keep rows and ids in step: in frmSaveOption picArea takes
    // 102, so optSaveType(0) is still 104.
    if (!made.windowClass) {
      windows_.push_back(nullptr);
      ++id;
      continue;
    }
    // Each run of option buttons is one group; every other control starts a group of its own.
    const bool startsGroup = c.kind != Kind::Option || !groupOpen;
    groupOpen = c.kind == Kind::Option;
    const forms::PixelRect r = forms::PixelsInForm(form, c, dpi);
    // A drop-down list is made with room for its list below the field.
    const int height = c.kind == Kind::List ? r.height * 8 : r.height;
    // For a child window the menu argument is its id. The converted text is a temporary that lives
    // until the call returns.
    HWND control = CreateWindowExW(
        made.exStyle, made.windowClass, c.text ? Wide(c.text).c_str() : L"",
        WS_CHILD | WS_VISIBLE | made.style | (startsGroup ? WS_GROUP : 0), r.left, r.top, r.width,
        height, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageW(control, WM_SETFONT,
                 reinterpret_cast<WPARAM>(c.look & forms::kTitleFont ? titleFont : font), FALSE);
    // Comes after the font, which itself changes the field's height. A row of 300 twips is made
    // 160 pixels high at 96 dpi and shows 20 when closed.
    if (c.kind == Kind::List) FitListHeight(control, r.height);
    windows_.push_back(control);
    ++id;
  }
}

// An unknown name and an Area both give nullptr.
HWND FormControls::Get(std::string_view name, int index) const {
  const int id = IdOf(name, index);
  return id < 0 ? nullptr : windows_[static_cast<std::size_t>(id - kFirstControlId)];
}

// Name and index must both match, so the default -1 never finds an element of a control array.
int FormControls::IdOf(std::string_view name, int index) const {
  if (!form_) return -1;
  for (std::size_t i = 0; i < form_->controls.size(); ++i)
    if (form_->controls[i].name == name && form_->controls[i].index == index)
      return kFirstControlId + static_cast<int>(i);
  return -1;
}

// `control` must be a real handle: a null one would match the empty entry of an Area.
const forms::Control* FormControls::ControlOf(HWND control) const {
  for (std::size_t i = 0; i < windows_.size(); ++i)
    if (windows_[i] == control) return &form_->controls[i];
  return nullptr;
}

// One brush per colour, made on first use and kept, since the system does not delete a brush
// returned for a colour message.
HBRUSH FormControls::BrushOf(std::uint32_t rgb) {
  auto [it, added] = brushes_.try_emplace(rgb, nullptr);
  if (added) it->second = CreateSolidBrush(ToColorRef(rgb));
  return it->second;
}

HBRUSH FormControls::StaticColours(HDC dc, HWND control) {
  const forms::Control* c = ControlOf(control);
  if (!c) return nullptr;
  if (c->kind == Kind::Line) return BrushOf(c->colour);
  // Frames, check boxes and other kinds that send the same message keep their default look.
  if (c->kind != Kind::Label) return nullptr;
  if (c->colour != forms::kNoColour) SetTextColor(dc, ToColorRef(c->colour));
  // Labels are transparent: what lies below shows (the drop area's border under its caption,
  // the About dialog's title under the version's line).
  SetBkMode(dc, TRANSPARENT);
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

}  // namespace morvi::win

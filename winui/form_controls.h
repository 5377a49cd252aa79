#pragma once
// A form's controls made as Win32 child windows from its table (winui/forms.h), each at its
// table place in pixels of the screen's DPI, and the colours they are drawn in.

#include <windows.h>

#include <map>
#include <string_view>
#include <vector>

#include "winui/forms.h"

namespace morvi::win {

// Control ids start here, in the table's order.
inline constexpr int kFirstControlId = 100;

// The screen's dots per inch (96 unless the user chose a larger text size).
int ScreenDpi();

// The window font: the system's message font at 9 points. `points100` for other sizes and
// `face` for a face of the form's own (the About dialog's title).
HFONT MakeUiFont(int dpi, int points100 = 900, const wchar_t* face = nullptr);

// A top-level window's outer size for a client area of `width` x `height` pixels.
SIZE OuterSize(DWORD style, DWORD exStyle, int width, int height);

class FormControls {
 public:
  FormControls() = default;
  FormControls(const FormControls&) = delete;
  FormControls& operator=(const FormControls&) = delete;
  ~FormControls();

  // Makes every control of `form` on `window` (an Area makes no window: its controls stand in
  // the form at its offset) in `font`, a kTitleFont label in `titleFont`.
  void Build(HWND window, const forms::Form& form, int dpi, HFONT font, HFONT titleFont);

  HWND Get(std::string_view name, int index = -1) const;
  int IdOf(std::string_view name, int index = -1) const;
  const forms::Control* ControlOf(HWND control) const;

  // The answer to WM_CTLCOLORSTATIC for `control`: its text colour, a line's colour, a
  // transparent background for a label; 0 when the default suits it.
  HBRUSH StaticColours(HDC dc, HWND control);

 private:
  HBRUSH BrushOf(std::uint32_t rgb);

  const forms::Form* form_ = nullptr;
  std::vector<HWND> windows_;  // one per row of the table; nullptr for an Area
  std::map<std::uint32_t, HBRUSH> brushes_;
};

COLORREF ToColorRef(std::uint32_t rgb);

// Registers a window class of the program's windows (the button face, the program's icon,
// the arrow) once per process.
void RegisterOnce(const wchar_t* windowClass, WNDPROC proc);

// The window procedure of a class of the program's windows: the object that made the window
// (its creation parameter) handles its messages in Handle, and learns its handle first in
// Attach. Before that and once it has let go (GWLP_USERDATA 0), the default handles them.
template <class Window>
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* self = nullptr;
  if (message == WM_NCCREATE) {
    self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->Attach(hwnd);
  } else {
    self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->Handle(hwnd, message, wParam, lParam);
}

// A scroll bar control of `minimum`..`maximum` at `value`.
void SetScrollBar(HWND bar, int minimum, int maximum, int value);
// Moves `bar` as the scroll message's `wParam` asks: the arrows and the track by `step`, the
// thumb where it was dragged, within the range. Returns the new position.
int MoveScrollBar(HWND bar, WPARAM wParam, int minimum, int maximum, int step);

}  // namespace morvi::win

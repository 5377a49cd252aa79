#pragma once
// The program's three forms as data: every control's name, kind, text and place in twips, as
// the windows were drawn. The Windows window builds itself from these rows; the tests hold
// both the Win32 and the Qt window to them, so that the two stand where the layout puts them.
// Plain C++: no window system here.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace morvi::forms {

enum class Kind {
  Label,     // static text
  Frame,     // a group frame with an etched border (its caption on the top line)
  Area,      // a container without border; its controls count from its corner
  Button,    // push button
  CheckBox,  // with its caption right of the box
  Option,    // one of a group of option buttons
  Edit,      // single-line text box
  List,      // drop-down list without typing
  VScroll,   // vertical scroll bar
  HScroll,   // horizontal scroll bar
  Line,      // a 1 px line from (left, top) to (left + width, top + height)
  Icon,      // the program icon
};

// How a control looks beyond its kind; combined with |.
enum Look : unsigned {
  kPlain = 0,
  kBorder = 1u << 0,   // a single-line border
  kCentred = 1u << 1,  // text centred
  kRightAligned = 1u << 2,
  kWraps = 1u << 3,      // text wraps over several lines
  kTitleFont = 1u << 4,  // the About dialog's title: MS UI Gothic 14.25 pt
  kLink = 1u << 5,       // a click opens the home page
};

inline constexpr std::uint32_t kNoColour = 0xFFFFFFFFu;

struct TwipsRect {
  int left, top, width, height;
};

struct Control {
  const char* name;  // as the form names it: "lblDsp", "cmdOK"
  int index;         // an element of a control array, or -1
  Kind kind;
  const char* text;    // UTF-8, CR LF line breaks; nullptr: set when the form loads
  TwipsRect rect;      // in its parent
  const char* parent;  // the Frame or Area it stands in; nullptr: the form's client area
  unsigned look = kPlain;
  std::uint32_t colour = kNoColour;  // text (or line) colour 0xRRGGBB
  const char* tip = nullptr;         // tooltip
};

struct Form {
  const char* name;     // "frmMain"
  const char* caption;  // nullptr: set when the form loads
  int width, height;    // the client area, twips
  std::span<const Control> controls;
};

const Form& MainForm();        // frmMain
const Form& SaveOptionForm();  // frmSaveOption
const Form& AboutForm();       // frmAbout

// The control of `name` (and `index`), or nullptr.
const Control* Find(const Form& form, std::string_view name, int index = -1);
// "lblDsp(3)", "cmdOK": how tests and logs name a control.
std::string Label(const Control& control);

// The entries of cmbDrawPoint, in DrawPoint's order.
inline constexpr const char* kAnchors[] = {"左上を基準", "右上を基準", "左下を基準", "右下を基準"};

// The About dialog: its caption after the program's, the version's lead, its description and
// the author's home page (the second link line and what both lines open).
inline constexpr const char* kAboutCaptionTail = "のﾊﾞｰｼﾞｮﾝ情報";
inline constexpr const char* kVersionLead = "Ver  ";
inline constexpr const char* kHomePage = "https://morvi.example.jp/";
inline constexpr const char* kHomePageLead = "作者ホームページ\r\n";
// The About dialog's client-area corner on the primary monitor, twips.
inline constexpr int kAboutLeft = 2340;
inline constexpr int kAboutTop = 1935;

// Pixels at `dpi` dots per inch: 1440 twips to the inch, truncated (15 twips a pixel at 96).
constexpr int Pixels(int twips, int dpi = 96) { return twips * dpi / 1440; }

struct PixelRect {
  int left, top, width, height;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Where `control` stands in the form's client area, in pixels: each parent's corner converted
// on its own, as a child window is placed in its parent. A line is one pixel thick and reaches
// both of its end points.
PixelRect PixelsInForm(const Form& form, const Control& control, int dpi = 96);
// The same in its own parent.
PixelRect PixelsInParent(const Control& control, int dpi = 96);

}  // namespace morvi::forms

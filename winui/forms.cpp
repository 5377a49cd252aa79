/*
 * Holds the three forms as constant tables and works out where each row stands in pixels. A row
 * counts its place from its parent's corner and names that parent by text, so PixelsInForm looks
 * the parent up in the same table and adds its corner. PixelsInParent does the conversion for
 * both. The order of the rows matters as well: FormControls::Build makes the windows in that
 * order, which fixes their ids, the Tab order and which option buttons form a group.
 */
#include "winui/forms.h"

#include <cstring>

namespace morvi::forms {
namespace {

// Shared by the dividing lines and the texts of lblCreater.
constexpr std::uint32_t kGrey = 0x808080;
// The parent of the rows inside the frame. It must equal the name in the frame's own row; with a
// name that no row has, the controls would stand as if the form's corner were their parent's.
constexpr const char* kArea = "frmArea";

// frmMain: the drop area, the frame "作成画像" with the picture's settings and the style, and
// the row of buttons. Morvi's own two check boxes take the frame's one free row.
constexpr Control kMain[] = {
    {"lblDrop", -1, Kind::Label, "", {120, 120, 6735, 735}, nullptr, kBorder},
    {"lblInfo", 0, Kind::Label, "ここに画像をドロップ", {120, 240, 6615, 255}, nullptr, kCentred},
    {"frmArea", 0, Kind::Frame, "　作成画像　", {120, 960, 6735, 2895}, nullptr},
    {"cmdSaveOption", -1, Kind::Button, "画像オプション", {120, 3960, 1335, 375}, nullptr},
    {"cmdHelp",
     -1,
     Kind::Button,
     "バージョン",
     {1560, 3960, 1335, 375},
     nullptr,
     kPlain,
     kNoColour,
     "バージョン表示"},
    {"cmdMobile", -1, Kind::Button, "携帯用設定", {3000, 3960, 1335, 375}, nullptr},
    {"cmdOK", -1, Kind::Button, "閉じる", {5520, 3960, 1335, 375}, nullptr},
    {"lblDsp", 0, Kind::Label, "画像サイズ", {120, 300, 1095, 255}, kArea},
    {"txtInput", 0, Kind::Edit, nullptr, {1320, 240, 735, 270}, kArea, kRightAligned},
    {"lblDsp", 1, Kind::Label, "×", {2160, 360, 180, 180}, kArea},
    {"txtInput", 1, Kind::Edit, nullptr, {2400, 240, 735, 270}, kArea, kRightAligned},
    {"lblDsp", 5, Kind::Label, "背景を塗る", {120, 660, 1095, 255}, kArea},
    {"lblDsp", 9, Kind::Label, "透過率", {1320, 660, 1095, 255}, kArea},
    {"lblTrans", -1, Kind::Label, nullptr, {2040, 600, 735, 255}, kArea, kBorder | kRightAligned},
    {"vscTrans", -1, Kind::VScroll, nullptr, {2760, 600, 255, 255}, kArea},
    {"lblDsp", 6, Kind::Label, "縦横比を保持", {120, 1020, 1095, 255}, kArea},
    {"chkRate", -1, Kind::CheckBox, "保持する", {1320, 960, 1335, 255}, kArea},
    {"lblDsp", 7, Kind::Label, "描画位置", {120, 1380, 1095, 255}, kArea},
    {"cmbDrawPoint", -1, Kind::List, nullptr, {1320, 1320, 1815, 300}, kArea},
    {"lblDsp", 8, Kind::Label, "壁紙", {120, 1860, 1095, 255}, kArea},
    {"chkWallpaper", -1, Kind::CheckBox, "設定する", {1320, 1800, 1335, 255}, kArea},
    {"lblDsp", 10, Kind::Label, "BMPのみ可", {1320, 2100, 1095, 255}, kArea},
    {"lblDsp", 11, Kind::Label, "結果表示", {120, 2460, 1095, 255}, kArea},
    {"chkPreview", -1, Kind::CheckBox, "結果を表示する。", {1320, 2400, 1935, 255}, kArea},
    {"shpLine", 1, Kind::Line, nullptr, {3360, 240, 0, 2520}, kArea, kPlain, kGrey},
    {"lblDsp", 2, Kind::Label, "スタイル", {3480, 300, 1095, 255}, kArea},
    {"cmbStyle", -1, Kind::List, nullptr, {4680, 240, 1815, 300}, kArea},
    {"shpLine", 0, Kind::Line, nullptr, {3360, 600, 3240, 0}, kArea, kPlain, kGrey},
    {"lblDsp", 3, Kind::Label, "作者", {3480, 720, 1095, 255}, kArea},
    {"lblCreater", 0, Kind::Label, nullptr, {4680, 720, 1935, 255}, kArea, kPlain, kGrey},
    {"lblDsp", 4, Kind::Label, "説明", {3480, 960, 1095, 255}, kArea},
    {"lblCreater", 1, Kind::Label, nullptr, {3480, 1200, 3135, 1335}, kArea, kWraps, kGrey},
    {"chkFill", -1, Kind::CheckBox, "画面を埋める", {3480, 2580, 1500, 255}, kArea},
    {"chkPanelAuto", -1, Kind::CheckBox, "透過率を自動", {5040, 2580, 1560, 255}, kArea},
};

// Names an Area, which gets no window but still shifts its controls: lblDsp(0) at 120 twips inside
// picArea at 120 comes to 16 pixels from the form's left edge at 96 dpi.
constexpr const char* kPic = "picArea";

// frmSaveOption: the format and the quality, "登録" and "閉じる".
constexpr Control kSaveOption[] = {
    {"cmdFunction", 1, Kind::Button, "登録", {120, 2280, 1335, 375}, nullptr},
    {"cmdFunction", 12, Kind::Button, "閉じる", {3600, 2280, 1335, 375}, nullptr},
    {"picArea", -1, Kind::Area, nullptr, {120, 120, 4815, 1935}, nullptr},
    {"lblDsp", 0, Kind::Label, "画像種類", {120, 120, 855, 255}, kPic},
    {"optSaveType", 0, Kind::Option, "BMP", {1080, 120, 975, 255}, kPic},
    {"optSaveType", 1, Kind::Option, "JPEG", {2160, 120, 975, 255}, kPic},
    {"optSaveType", 2, Kind::Option, "PING", {3240, 120, 975, 255}, kPic},
    {"lblDsp",
     1,
     Kind::Label,
     "※壁紙にするには、「BMP」を選択してください",
     {1080, 480, 3495, 255},
     kPic},
    {"lblDsp",
     7,
     Kind::Label,
     "※携帯用は、「JPEG」を選択してください",
     {1080, 720, 3495, 255},
     kPic},
    {"lblDsp", 2, Kind::Label, "品質", {120, 1140, 855, 255}, kPic},
    {"lblDsp", 3, Kind::Label, "きたない", {1080, 1140, 855, 255}, kPic},
    {"hscQuality", -1, Kind::HScroll, nullptr, {1800, 1080, 2295, 255}, kPic},
    {"lblDsp", 4, Kind::Label, "きれい", {4200, 1140, 615, 255}, kPic},
    {"lblDsp", 5, Kind::Label, "※「JPEG」「PING」のみ。", {1080, 1440, 3495, 255}, kPic},
    {"lblDsp",
     6,
     Kind::Label,
     "※品質をあげると、容量も大きくなります",
     {1080, 1740, 3495, 255},
     kPic},
};

// The parent of all rows but the frame itself and cmdOK. Its Line1 and Line2 lie 15 twips apart,
// so at 96 dpi they fill the neighbouring pixel rows 128 and 129 below the frame's corner, dark
// above white.
constexpr const char* kFra = "fraArea";

// frmAbout: the title, the version, the description, an etched separator and two link lines.
constexpr Control kAbout[] = {
    {"fraArea", -1, Kind::Frame, "", {120, 120, 5415, 2775}, nullptr},
    {"picIcon", -1, Kind::Icon, nullptr, {120, 480, 480, 480}, kFra},
    {"lblTitle", -1, Kind::Label, "Morvi", {840, 360, 3885, 480}, kFra, kTitleFont},
    {"lblVersion", -1, Kind::Label, nullptr, {840, 480, 3885, 225}, kFra, kRightAligned},
    {"lblDescription",
     -1,
     Kind::Label,
     "カレンダー付きの画像をドラッグ＆ドロップすることにより簡単に作成することができます。\r\n"
     "また、壁紙にも自動で登録できます。\r\n"
     "デザインもお好みでカスタマイズできます。",
     {840, 960, 4245, 810},
     kFra,
     kWraps,
     0x000000},
    {"Line1", -1, Kind::Line, nullptr, {120, 1920, 5160, 0}, kFra, kPlain, 0x606060},
    {"Line2", -1, Kind::Line, nullptr, {120, 1935, 5160, 0}, kFra, kPlain, 0xFFFFFF},
    {"lblDsp", 0, Kind::Label, "広告主募集", {840, 2040, 4335, 375}, kFra, kLink},
    {"lblDsp", 1, Kind::Label, nullptr, {840, 2280, 4335, 375}, kFra, kLink, 0x008000},
    {"cmdOK", -1, Kind::Button, "閉じる", {4440, 3000, 1095, 375}, nullptr},
};

// The sizes are client areas without title bar and borders: 6975 x 4380 twips are 465 x 292 pixels
// at 96 dpi. The span covers the whole array, so a new row needs no count changed.
const Form kMainForm{"frmMain", "Morvi", 6975, 4380, kMain};
const Form kSaveOptionForm{"frmSaveOption", "ｵﾌﾟｼｮﾝ設定", 5055, 2715, kSaveOption};
// With no caption here, whoever makes the window has to set one.
const Form kAboutForm{"frmAbout", nullptr, 5730, 3480, kAbout};

}  // namespace

// The forms live as long as the program, so callers may keep the reference or pointers to rows, as
// FormControls does.
const Form& MainForm() { return kMainForm; }
const Form& SaveOptionForm() { return kSaveOptionForm; }
const Form& AboutForm() { return kAboutForm; }

// Both name and index must match. The lblDsp rows are numbered from 0, so asking for "lblDsp"
// without an index gives nullptr. The result points into the form's own table, and the first match
// wins.
const Control* Find(const Form& form, std::string_view name, int index) {
  for (const Control& control : form.controls)
    if (control.name == name && control.index == index) return &control;
  return nullptr;
}

// Index 0 is a real element and gives "(0)"; only a negative index leaves the name bare.
std::string Label(const Control& control) {
  std::string label = control.name;
  if (control.index >= 0) label += "(" + std::to_string(control.index) + ")";
  return label;
}

// Position and size are each truncated on their own, so at some DPIs left + width may fall a pixel
// short of the converted right edge.
PixelRect PixelsInParent(const Control& control, int dpi) {
  const TwipsRect& r = control.rect;
  // A line has a width or height of 0 twips, which would convert to nothing. Both end points are
  // converted instead, and 1 is added because both belong to the line: shpLine(1), from 240 down
  // 2520 twips, runs from pixel 16 to 184 at 96 dpi, so it is 1 wide and 169 high.
  if (control.kind == Kind::Line) {
    const int left = Pixels(r.left, dpi), top = Pixels(r.top, dpi);
    return {left, top, Pixels(r.left + r.width, dpi) - left + 1,
            Pixels(r.top + r.height, dpi) - top + 1};
  }
  return {Pixels(r.left, dpi), Pixels(r.top, dpi), Pixels(r.width, dpi), Pixels(r.height, dpi)};
}

// Example at 96 dpi: txtInput(0) at (1320, 240) is (88, 16) in its frame, and the frame at (120,
// 960) is (8, 64), so it stands at (96, 80) with its size of 49 x 18 unchanged.
PixelRect PixelsInForm(const Form& form, const Control& control, int dpi) {
  // Converted before the parent's corner is added, since adding the twips first can round
  // differently: at 100 dpi 1320 and 120 give 91 + 8 = 99, but their sum 1440 gives 100.
  PixelRect rect = PixelsInParent(control, dpi);
  // A parent is named once in a form and never stands in another parent of its own.
  if (control.parent) {
    // The parent is matched by its text alone; its index plays no part, so frmArea is found
    // although it has index 0. The search stops at the first match, or the corner of a second row
    // of that name would be added too.
    for (const Control& parent : form.controls)
      if (std::strcmp(parent.name, control.parent) == 0) {
        // Only the corner is used: a control that reaches beyond its parent is neither cut nor
        // moved.
        const PixelRect corner = PixelsInParent(parent, dpi);
        rect.left += corner.left;
        rect.top += corner.top;
        break;
      }
  }
  // Relative to the form's client area, which is what Build needs, as it makes every control a
  // direct child of the form's window, even those inside a frame.
  return rect;
}

}  // namespace morvi::forms

#pragma once
// The monitors of a desktop in physical pixels, and the pictures they need: one board per
// monitor, or one spanned picture of the whole desktop. Pure: no Qt, no I/O.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/pixel_rect.h"

namespace morvi {

struct Monitor {
  std::string name;    // the desktop's name for it ("DP-1", "HEADLESS-1"); may be empty
  std::int32_t x = 0;  // top-left corner in the desktop, physical px (may be negative)
  std::int32_t y = 0;
  std::int32_t width = 0;  // physical px
  std::int32_t height = 0;
  double scale = 1;  // device px per logical px: the calendar is drawn this much larger
  bool operator==(const Monitor&) const = default;
};

// The primary monitor first, the others in the desktop's order.
using MonitorLayout = std::vector<Monitor>;

inline constexpr std::size_t kMaxMonitors = 16;
inline constexpr std::int32_t kMaxMonitorOffset = 1 << 20;  // px, |x| and |y|
inline constexpr double kMinMonitorScale = 0.25;
inline constexpr double kMaxMonitorScale = 8;

struct MonitorListParse {
  MonitorLayout monitors;  // empty on error
  std::string error;       // what is wrong, in English (for morvi-cli)
};

// "WxH+X+Y[@S][,WxH+X+Y[@S]...]", the first one the primary. X and Y may be negative
// ("+-1080" or "-1080"); W and H are whole numbers from 1 to kMaxBoardSide; S, the scale
// (1 when left out), a decimal number from kMinMonitorScale to kMaxMonitorScale. Blanks
// around each entry are allowed; at most kMaxMonitors entries.
MonitorListParse ParseMonitorList(std::string_view text);

// The layout written the way ParseMonitorList reads it (names are not kept; a scale other
// than 1 is written "@S", shortest form).
std::string MonitorListText(const MonitorLayout& monitors);

// The monitor of logical geometry (x, y, width, height) at `ratio` device pixels per logical
// pixel, as sway reports an output: every coordinate scaled and rounded to the nearest pixel.
// The ratio is the monitor's scale; one outside kMinMonitorScale..kMaxMonitorScale is 1.
Monitor PhysicalMonitor(std::string name, int x, int y, int width, int height, double ratio);

// The same for a screen as Qt reports it: its top-left corner stays in device pixels (so that
// screens of different ratios still meet), only its size is logical and scaled.
Monitor PhysicalScreen(std::string name, int x, int y, int width, int height, double ratio);

// An output as a Wayland compositor lays it out: its rectangle in the layout's logical
// coordinates (its physical size divided by its own scale) and its true size in physical px
// (its mode, turned by its transform).
struct LogicalOutput {
  std::string name;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t physicalWidth = 0;
  std::int32_t physicalHeight = 0;
  double scale = 1;
};

// The outputs in physical px, in their order. Each keeps its physical size; one that starts
// where others end (to its left, or above) starts where they end in physical px too, so that
// neighbours of different scales still meet; a gap keeps its logical width, and an output
// with nothing before it keeps its logical corner. Each keeps its scale.
MonitorLayout PhysicalLayout(const std::vector<LogicalOutput>& outputs);

// The smallest rectangle holding every monitor, in desktop px; empty layout: all zero.
PixelRect BoundingBox(const MonitorLayout& monitors);

// Each monitor's rectangle inside the spanned picture (the bounding box moved to 0, 0).
std::vector<PixelRect> SpannedAreas(const MonitorLayout& monitors);

// Whether both name the same rectangles at the same scales in the same order; names are not
// compared (one source may know them and another not).
bool SameGeometry(const MonitorLayout& a, const MonitorLayout& b);

// The layout with mirrored monitors (the same rectangle as an earlier one) left out: they
// show the same picture.
MonitorLayout WithoutMirrors(MonitorLayout monitors);

// The monitor of `layout` whose rectangle is `wanted`'s, else the one with its top-left
// corner, else nullopt: how a desktop's own list is matched against a given layout.
std::optional<std::size_t> FindMonitor(const MonitorLayout& layout, const Monitor& wanted);

// Parsers of what the desktops report, each giving the primary first.
// `xrandr --listmonitors`: " 0: +*DP-1 1920/530x1080/300+0+0  DP-1" lines; '*' marks the
// primary.
MonitorLayout ParseXrandrMonitors(std::string_view text);

}  // namespace morvi

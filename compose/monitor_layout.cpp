#include "compose/monitor_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "compose/board.h"

namespace morvi {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Digits at the front of `text`, taken off it; nullopt when there are none or too many.
std::optional<std::int64_t> TakeNumber(std::string_view& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 9) return std::nullopt;
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + digits, value);
  text.remove_prefix(digits);
  return value;
}

// "+X", "-X" or "+-X" at the front of `text`, taken off it.
std::optional<std::int64_t> TakeOffset(std::string_view& text) {
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return std::nullopt;
  bool negative = text.front() == '-';
  text.remove_prefix(1);
  if (!negative && !text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  const std::optional<std::int64_t> value = TakeNumber(text);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

// "@S" at the end of `text`, taken off it: nullopt when there is none; NaN when it is no
// scale.
std::optional<double> TakeScale(std::string_view& text) {
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view digits = text.substr(at + 1);
  text = text.substr(0, at);
  double scale = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), scale,
                                            std::chars_format::fixed);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() ||
      !(digits.front() >= '0' && digits.front() <= '9') || !(scale >= kMinMonitorScale) ||
      !(scale <= kMaxMonitorScale))
    return std::numeric_limits<double>::quiet_NaN();
  return scale;
}

// One "WxH+X+Y[@S]"; nullopt when it is not one or out of range.
std::optional<Monitor> ParseEntry(std::string_view text) {
  const std::optional<double> scale = TakeScale(text);
  if (scale && std::isnan(*scale)) return std::nullopt;
  const std::optional<std::int64_t> width = TakeNumber(text);
  if (!width || text.empty() || (text.front() != 'x' && text.front() != 'X')) return std::nullopt;
  text.remove_prefix(1);
  const std::optional<std::int64_t> height = TakeNumber(text);
  const std::optional<std::int64_t> x = height ? TakeOffset(text) : std::nullopt;
  const std::optional<std::int64_t> y = x ? TakeOffset(text) : std::nullopt;
  if (!y || !text.empty()) return std::nullopt;
  if (*width < 1 || *width > kMaxBoardSide || *height < 1 || *height > kMaxBoardSide ||
      std::abs(*x) > kMaxMonitorOffset || std::abs(*y) > kMaxMonitorOffset)
    return std::nullopt;
  Monitor monitor;
  monitor.width = static_cast<std::int32_t>(*width);
  monitor.height = static_cast<std::int32_t>(*height);
  monitor.x = static_cast<std::int32_t>(*x);
  monitor.y = static_cast<std::int32_t>(*y);
  monitor.scale = scale.value_or(1);
  return monitor;
}

// The shortest decimal that reads back as `scale`.
std::string ScaleText(double scale) {
  char text[32];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, scale, std::chars_format::fixed);
  return error == std::errc() ? std::string(text, end) : "1";
}

std::string Offset(std::int32_t value) {
  return (value < 0 ? "-" : "+") + std::to_string(value < 0 ? -std::int64_t{value} : value);
}

std::int32_t Scaled(int value, double ratio) {
  const double scaled = std::nearbyint(value * ratio);
  const double limit = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(scaled, -limit, limit));
}

double SaneScale(double scale) {
  return scale >= kMinMonitorScale && scale <= kMaxMonitorScale ? scale : 1;
}

bool SameRect(const Monitor& a, const Monitor& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

MonitorListParse ParseMonitorList(std::string_view text) {
  MonitorListParse result;
  std::size_t begin = 0;
  while (true) {
    const std::size_t comma = text.find(',', begin);
    const std::string_view entry =
        Trim(text.substr(begin, comma == std::string_view::npos ? text.npos : comma - begin));
    const std::optional<Monitor> monitor = ParseEntry(entry);
    if (!monitor) {
      result.monitors.clear();
      result.error = "each monitor is WIDTHxHEIGHT+X+Y[@SCALE] with sides from 1 to " +
                     std::to_string(kMaxBoardSide) +
                     " and a scale from 0.25 to 8, for example 1920x1080+0+0 or "
                     "3840x2160+1920+0@2: " +
                     std::string(entry);
      return result;
    }
    result.monitors.push_back(*monitor);
    if (result.monitors.size() > kMaxMonitors) {
      result.monitors.clear();
      result.error = "at most " + std::to_string(kMaxMonitors) + " monitors";
      return result;
    }
    if (comma == std::string_view::npos) break;
    begin = comma + 1;
  }
  return result;
}

std::string MonitorListText(const MonitorLayout& monitors) {
  std::string text;
  for (const Monitor& m : monitors) {
    if (!text.empty()) text += ',';
    text += std::to_string(m.width) + "x" + std::to_string(m.height) + Offset(m.x) + Offset(m.y);
    if (m.scale != 1) text += "@" + ScaleText(m.scale);
  }
  return text;
}

Monitor PhysicalMonitor(std::string name, int x, int y, int width, int height, double ratio) {
  ratio = SaneScale(ratio);
  Monitor monitor;
  monitor.name = std::move(name);
  monitor.x = Scaled(x, ratio);
  monitor.y = Scaled(y, ratio);
  monitor.width = Scaled(width, ratio);
  monitor.height = Scaled(height, ratio);
  monitor.scale = ratio;
  return monitor;
}

Monitor PhysicalScreen(std::string name, int x, int y, int width, int height, double ratio) {
  Monitor monitor = PhysicalMonitor(std::move(name), 0, 0, width, height, ratio);
  monitor.x = x;
  monitor.y = y;
  return monitor;
}

namespace {

// One axis of PhysicalLayout: `start` and `length` logical, `physical` the lengths in px.
std::vector<std::int64_t> PhysicalStarts(const std::vector<std::int64_t>& start,
                                         const std::vector<std::int64_t>& length,
                                         const std::vector<std::int64_t>& physical) {
  std::vector<std::size_t> order(start.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return start[a] < start[b]; });
  std::vector<std::int64_t> result(start.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t i = order[k];
    std::optional<std::int64_t> at;
    // Those wholly before it were placed already: they start earlier.
    for (std::size_t e = 0; e < k; ++e) {
      const std::size_t j = order[e];
      const std::int64_t end = start[j] + length[j];
      if (end > start[i]) continue;
      const std::int64_t candidate = result[j] + physical[j] + (start[i] - end);
      if (!at || candidate > *at) at = candidate;
    }
    result[i] = at.value_or(start[i]);
  }
  return result;
}

std::int32_t Clamped(std::int64_t value) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(value, -kMaxMonitorOffset, kMaxMonitorOffset));
}

}  // namespace

MonitorLayout PhysicalLayout(const std::vector<LogicalOutput>& outputs) {
  std::vector<std::int64_t> x, y, w, h, pw, ph;
  for (const LogicalOutput& o : outputs) {
    x.push_back(o.x);
    y.push_back(o.y);
    w.push_back(o.width);
    h.push_back(o.height);
    pw.push_back(o.physicalWidth);
    ph.push_back(o.physicalHeight);
  }
  const std::vector<std::int64_t> px = PhysicalStarts(x, w, pw);
  const std::vector<std::int64_t> py = PhysicalStarts(y, h, ph);
  MonitorLayout monitors;
  monitors.reserve(outputs.size());
  for (std::size_t i = 0; i < outputs.size(); ++i)
    monitors.push_back({outputs[i].name, Clamped(px[i]), Clamped(py[i]), outputs[i].physicalWidth,
                        outputs[i].physicalHeight, SaneScale(outputs[i].scale)});
  return monitors;
}

PixelRect BoundingBox(const MonitorLayout& monitors) {
  if (monitors.empty()) return {};
  PixelRect box{monitors.front().x, monitors.front().y, monitors.front().x + monitors.front().width,
                monitors.front().y + monitors.front().height};
  for (const Monitor& m : monitors) {
    box.left = std::min(box.left, m.x);
    box.top = std::min(box.top, m.y);
    box.right = std::max(box.right, m.x + m.width);
    box.bottom = std::max(box.bottom, m.y + m.height);
  }
  return box;
}

std::vector<PixelRect> SpannedAreas(const MonitorLayout& monitors) {
  const PixelRect box = BoundingBox(monitors);
  std::vector<PixelRect> areas;
  areas.reserve(monitors.size());
  for (const Monitor& m : monitors)
    areas.push_back(
        {m.x - box.left, m.y - box.top, m.x - box.left + m.width, m.y - box.top + m.height});
  return areas;
}

bool SameGeometry(const MonitorLayout& a, const MonitorLayout& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const Monitor& m, const Monitor& n) {
           return SameRect(m, n) && m.scale == n.scale;
         });
}

MonitorLayout WithoutMirrors(MonitorLayout monitors) {
  MonitorLayout kept;
  for (Monitor& m : monitors)
    if (std::none_of(kept.begin(), kept.end(), [&](const Monitor& k) { return SameRect(k, m); }))
      kept.push_back(std::move(m));
  return kept;
}

std::optional<std::size_t> FindMonitor(const MonitorLayout& layout, const Monitor& wanted) {
  for (std::size_t i = 0; i < layout.size(); ++i)
    if (SameRect(layout[i], wanted)) return i;
  for (std::size_t i = 0; i < layout.size(); ++i)
    if (layout[i].x == wanted.x && layout[i].y == wanted.y) return i;
  return std::nullopt;
}

namespace {

// "1920/530x1080/300+0+0" as "1920x1080+0+0": the millimetres after each side are not needed.
std::string WithoutMillimetres(std::string_view geometry) {
  std::string plain;
  bool skipping = false;
  for (char c : geometry) {
    if (c == '/') skipping = true;
    if (c == 'x' || c == '+' || c == '-') skipping = false;
    if (!skipping) plain += c;
  }
  return plain;
}

}  // namespace

MonitorLayout ParseXrandrMonitors(std::string_view text) {
  MonitorLayout monitors;
  std::optional<Monitor> primary;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(begin, end - begin));
    begin = end + 1;
    // "0: +*DP-1 1920/530x1080/300+0+0  DP-1"
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos || colon == 0 ||
        line.find_first_not_of("0123456789") != colon)
      continue;
    line = Trim(line.substr(colon + 2));
    bool isPrimary = false;
    if (!line.empty() && line.front() == '+') line.remove_prefix(1);  // automatic monitor
    if (!line.empty() && line.front() == '*') {
      isPrimary = true;
      line.remove_prefix(1);
    }
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    std::string name(line.substr(0, blank));
    std::string_view geometry = Trim(line.substr(blank + 1));
    geometry = geometry.substr(0, geometry.find(' '));
    std::optional<Monitor> monitor = ParseEntry(WithoutMillimetres(geometry));
    if (!monitor) continue;
    monitor->name = std::move(name);
    if (isPrimary && !primary)
      primary = std::move(*monitor);
    else
      monitors.push_back(std::move(*monitor));
  }
  if (primary) monitors.insert(monitors.begin(), std::move(*primary));
  return monitors;
}

}  // namespace morvi

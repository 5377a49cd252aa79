#include "output/monitor_query.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <optional>

#include "output/process_run.h"

namespace morvi {

MonitorLayout ParseSwayOutputs(std::string_view json) {
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())));
  if (!doc.isArray()) return {};
  std::vector<LogicalOutput> outputs;
  std::optional<std::size_t> origin;
  for (const QJsonValue& value : doc.array()) {
    const QJsonObject output = value.toObject();
    if (!output.value(QLatin1String("active")).toBool(true)) continue;
    const QJsonObject rect = output.value(QLatin1String("rect")).toObject();
    LogicalOutput o;
    o.name = output.value(QLatin1String("name")).toString().toStdString();
    o.x = rect.value(QLatin1String("x")).toInt();
    o.y = rect.value(QLatin1String("y")).toInt();
    o.width = rect.value(QLatin1String("width")).toInt();
    o.height = rect.value(QLatin1String("height")).toInt();
    if (o.width <= 0 || o.height <= 0) continue;
    // The mode is the true size: the logical one is truncated (1920 / 1.2 gives 1599).
    const QJsonObject mode = output.value(QLatin1String("current_mode")).toObject();
    o.physicalWidth = mode.value(QLatin1String("width")).toInt();
    o.physicalHeight = mode.value(QLatin1String("height")).toInt();
    const QString transform = output.value(QLatin1String("transform")).toString();
    if (transform.endsWith(QLatin1String("90")) || transform.endsWith(QLatin1String("270")))
      std::swap(o.physicalWidth, o.physicalHeight);
    // sway keeps its scale in single precision (1.2 reads 1.2000000476837158): the decimal
    // the user set is the one within a millionth.
    o.scale = std::round(output.value(QLatin1String("scale")).toDouble(1) * 1e6) / 1e6;
    if (o.physicalWidth <= 0 || o.physicalHeight <= 0) {
      const Monitor scaled = PhysicalMonitor("", 0, 0, o.width, o.height, o.scale);
      o.physicalWidth = scaled.width;
      o.physicalHeight = scaled.height;
    }
    if (!origin && o.x == 0 && o.y == 0) origin = outputs.size();
    outputs.push_back(std::move(o));
  }
  MonitorLayout monitors = PhysicalLayout(outputs);
  // sway has no primary output; the one at the origin is where a desktop starts.
  if (origin)
    std::rotate(monitors.begin(), monitors.begin() + *origin, monitors.begin() + *origin + 1);
  return monitors;
}

MonitorLayout DesktopMonitors(const DesktopEnvironment& env) {
  const std::string path = env.Get("PATH");
  const std::chrono::milliseconds timeout{5000};
  if (!env.Get("SWAYSOCK").empty()) {
    if (const auto swaymsg = FindTool("swaymsg", path); !swaymsg.empty()) {
      const ProcessRun run = RunTool(swaymsg, {"-t", "get_outputs", "-r"}, env.vars, timeout);
      if (run.Succeeded()) {
        MonitorLayout monitors = ParseSwayOutputs(run.out);
        if (!monitors.empty()) return monitors;
      }
    }
  }
  if (!env.Get("DISPLAY").empty()) {
    if (const auto xrandr = FindTool("xrandr", path); !xrandr.empty()) {
      const ProcessRun run = RunTool(xrandr, {"--listmonitors"}, env.vars, timeout);
      if (run.Succeeded()) return ParseXrandrMonitors(run.out);
    }
  }
  return {};
}

}  // namespace morvi

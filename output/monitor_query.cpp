#include "output/monitor_query.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "output/process_run.h"

namespace morvi {

MonitorLayout ParseSwayOutputs(std::string_view json) {
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())));
  MonitorLayout monitors;
  if (!doc.isArray()) return monitors;
  for (const QJsonValue& value : doc.array()) {
    const QJsonObject output = value.toObject();
    if (!output.value(QLatin1String("active")).toBool(true)) continue;
    const QJsonObject rect = output.value(QLatin1String("rect")).toObject();
    const int width = rect.value(QLatin1String("width")).toInt();
    const int height = rect.value(QLatin1String("height")).toInt();
    if (width <= 0 || height <= 0) continue;
    monitors.push_back(PhysicalMonitor(output.value(QLatin1String("name")).toString().toStdString(),
                                       rect.value(QLatin1String("x")).toInt(),
                                       rect.value(QLatin1String("y")).toInt(), width, height,
                                       output.value(QLatin1String("scale")).toDouble(1)));
  }
  // sway has no primary output; the one at the origin is where a desktop starts.
  const auto origin = std::find_if(monitors.begin(), monitors.end(),
                                   [](const Monitor& m) { return m.x == 0 && m.y == 0; });
  if (origin != monitors.end()) std::rotate(monitors.begin(), origin, origin + 1);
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

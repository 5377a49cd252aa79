#include "cli/cli_support.h"

#include <iostream>

#include "app/local_environment.h"
#include "app/startup.h"
#include "app/style_list.h"
#include "files/path_text.h"
#include "output/image_output.h"
#include "qt_text/qt_text_renderer.h"

namespace morvi::cli {

std::unique_ptr<QGuiApplication> StartGuiApplication(bool offscreen) {
  static int argc = 3;
  static char name[] = "morvi-cli";
  static char platform[] = "-platform";
  static std::string platforms;
  static char* argv[] = {name, platform, nullptr, nullptr};
  // Qt tries the platforms of a ';' list in turn and aborts when none starts. Offscreen at the
  // end lets a display that is named but unusable (a stale DISPLAY, Wayland without Qt's
  // plugin) cost only the screen size. An option rather than QT_QPA_PLATFORM, so that the
  // tools a wallpaper backend starts get the environment as it was.
  std::string chosen =
      offscreen ? std::string() : qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
  if (!offscreen && chosen.empty()) {
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
      chosen = "wayland;xcb";
    else if (!qEnvironmentVariableIsEmpty("DISPLAY"))
      chosen = "xcb";
  }
  platforms = chosen.empty() ? "offscreen" : chosen + ";offscreen";
  argv[2] = platforms.data();
  return std::make_unique<QGuiApplication>(argc, argv);
}

std::string Plain(std::string text) {
  for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, "\n");
  return text;
}

void CliReporter::ShowMessage(const DropMessage& message) {
  if (message.id == DropMessageId::SavedUnderNameAbove) return;
  const bool warning = message.id == DropMessageId::CalendarOverflows ||
                       message.id == DropMessageId::SettingsNotSaved ||
                       message.id == DropMessageId::LastPictureNotSaved;
  std::cerr << name_ << (warning ? ": warning: " : ": ") << Plain(message.text) << '\n';
}

DropOutcome RunCliDrop(const CliDrop& drop, const AppLayout& layout,
                       std::chrono::year_month_day today) {
  const std::unique_ptr<QGuiApplication> app = StartGuiApplication(drop.offscreen);
  AppState state;
  const StartupReport startup = InitApplication(state, layout, today);
  if (startup.holidayMessage)
    std::cerr << drop.name << ": warning: " << Plain(*startup.holidayMessage) << '\n';

  DropChoices choices = drop.choices;
  if (choices.widthText.empty() && choices.heightText.empty()) {
    const MonitorLayout monitors =
        drop.detectMonitors ? DetectMonitors(DesktopEnvironment::FromProcess()) : MonitorLayout();
    const QSize screen = monitors.empty() ? PhysicalScreenSize()
                                          : QSize(monitors.front().width, monitors.front().height);
    choices.widthText = std::to_string(screen.width());
    choices.heightText = std::to_string(screen.height());
    if (monitors.size() > 1) choices.monitors = monitors;
    if (!monitors.empty()) choices.scale = monitors.front().scale;
  }
  const DropRequest request = MakeDropRequest(
      choices, state,
      choices.styleFile ? std::vector<StyleListEntry>() : ListStyles(layout.StyleFolders()));

  Board board;
  CliReporter reporter(drop.name);
  SystemDesktop desktop;
  DropContext context{state, board,    [] { return GetSpecialFolderPath(kCsidlPersonal); },
                      today, reporter, desktop};
  context.text = SystemTextRenderer();
  const DropOutcome outcome = RunDrop(request, context, drop.policy);
  if (outcome.status == DropStatus::Done) {
    if (outcome.monitorFiles.empty()) std::cout << PathText(outcome.fileName) << '\n';
    for (const std::filesystem::path& file : outcome.monitorFiles)
      std::cout << PathText(file) << '\n';
    if (!outcome.spannedFile.empty()) std::cout << PathText(outcome.spannedFile) << '\n';
  }
  return outcome;
}

}  // namespace morvi::cli

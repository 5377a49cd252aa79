#include "cli/cli_support.h"

#include <iostream>

#include "app/startup.h"
#include "app/style_list.h"
#include "cli/cli_platform.h"
#include "files/path_text.h"
#include "output/image_output.h"

namespace morvi::cli {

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
  const std::shared_ptr<void> drawing = StartDrawing(drop.offscreen);
  AppState state;
  const StartupReport startup = InitApplication(state, layout, today);
  if (startup.holidayMessage)
    std::cerr << drop.name << ": warning: " << Plain(*startup.holidayMessage) << '\n';

  DropChoices choices = drop.choices;
  if (choices.widthText.empty() && choices.heightText.empty()) {
    const MonitorLayout monitors = drop.detectMonitors ? ConnectedMonitors() : MonitorLayout();
    const ScreenSize screen = monitors.empty()
                                  ? PrimaryScreenSize()
                                  : ScreenSize{monitors.front().width, monitors.front().height};
    choices.widthText = std::to_string(screen.width);
    choices.heightText = std::to_string(screen.height);
    if (monitors.size() > 1) choices.monitors = monitors;
    if (!monitors.empty()) choices.scale = monitors.front().scale;
  }
  const DropRequest request = MakeDropRequest(
      choices, state,
      choices.styleFile ? std::vector<StyleListEntry>() : ListStyles(layout.StyleFolders()));

  Board board;
  CliReporter reporter(drop.name);
  const std::unique_ptr<DesktopService> desktop = SystemDesktopService();
  DropContext context{state, board,    [] { return GetSpecialFolderPath(kCsidlPersonal); },
                      today, reporter, *desktop};
  context.text = CalendarTextRenderer();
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

#include "cli/cli_support.h"

#include <iostream>

namespace morvi::cli {

std::unique_ptr<QGuiApplication> StartGuiApplication(bool offscreen) {
  static int argc = 1;
  static char name[] = "morvi-cli";
  static char platform[] = "-platform";
  static char offscreenName[] = "offscreen";
  static char* argv[] = {name, nullptr, nullptr, nullptr};
  // An option rather than QT_QPA_PLATFORM, so that the tools a wallpaper backend starts get
  // the environment as it was.
  if (offscreen ||
      (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
       qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))) {
    argv[1] = platform;
    argv[2] = offscreenName;
    argc = 3;
  }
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

}  // namespace morvi::cli

// morvi-cli: the program's work from the command line, on the same libraries as the window.

#include <iostream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "cli/verbs.h"

namespace {

constexpr const char* kUsage =
    "Usage: morvi-cli VERB [ARGS]\n"
    "\n"
    "Verbs:\n"
    "  holidays YEAR [LASTYEAR]\n"
    "                  print the holidays of YEAR (to LASTYEAR) as YYYY-MM-DD<TAB>name\n"
    "  holidays --check FILE\n"
    "                  compare the holiday file with the Cabinet Office's list (CSV:\n"
    "                  a header, then YYYY/M/D,name; Shift_JIS or UTF-8) over its years and\n"
    "                  print each date that is missing, extra or named otherwise\n"
    "  styles          print the valid style files as file<TAB>Name<TAB>User<TAB>Info\n"
    "  compose PICTURE [OPTIONS]\n"
    "                  make the calendar picture of PICTURE as a drop would and print its\n"
    "                  file name (morvi-cli compose --help lists the options)\n"
    "  monitors        print the monitors a wallpaper drop makes pictures for, primary\n"
    "                  first, as WxH+X+Y<TAB>name in physical pixels\n"
    "  refresh [--force]\n"
    "                  make the last dropped picture again when the month has changed\n"
    "  install-timer   run refresh every day (systemd user timer, or at login)\n"
    "  uninstall-timer stop doing so\n"
    "  --help          show this text\n"
    "  --version       show the program's version\n"
    "\n"
    "Data files lie beside the program, or, installed, in <prefix>/share/morvi; the user's\n"
    "own styles then in $XDG_DATA_HOME/morvi and Morvi.ini in $XDG_CONFIG_HOME/morvi.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string verb = args.front();
  args.erase(args.begin());
  if (verb == "--help" || verb == "-h" || verb == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (verb == "--version") {
    if (!args.empty()) {
      std::cerr << "morvi-cli --version: takes no arguments\n";
      return 2;
    }
    std::cout << "morvi-cli " MORVI_VERSION "\n";
    return 0;
  }
  if (verb == "install-timer") return morvi::cli::RunInstallTimer(args);
  if (verb == "uninstall-timer") return morvi::cli::RunUninstallTimer(args);
  const morvi::AppLayout layout = morvi::ProcessAppLayout();
  if (verb == "holidays") return morvi::cli::RunHolidays(args, layout);
  if (verb == "styles") return morvi::cli::RunStyles(args, layout);
  if (verb == "compose") return morvi::cli::RunCompose(args, layout);
  if (verb == "refresh") return morvi::cli::RunRefresh(args, layout);
  if (verb == "monitors") return morvi::cli::RunMonitors(args);
  std::cerr << "morvi-cli: unknown verb: " << verb << "\n\n" << kUsage;
  return 2;
}

// morvi-cli: the program's work from the command line, on the same libraries as the window.

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "cli/cli_platform.h"
#include "cli/verbs.h"

namespace {

using morvi::AppLayout;
using morvi::cli::Args;

// The verbs, in the order --help lists them. Each answers "morvi-cli VERB --help" with its
// own arguments and options.
struct Verb {
  std::string_view name;
  std::string_view arguments;
  std::string_view summary;  // '\n' starts another line
  int (*run)(const Args& args);
};

template <int (*run)(const Args&, const AppLayout&)>
int WithLayout(const Args& args) {
  return run(args, morvi::ProcessAppLayout());
}

constexpr Verb kVerbs[] = {
    {"compose", "PICTURE [OPTIONS]",
     "make the calendar picture of PICTURE as a drop would and print its\nfile name",
     WithLayout<morvi::cli::RunCompose>},
    {"monitors", "",
     "print the monitors a wallpaper drop makes pictures for, primary\nfirst, as "
     "WxH+X+Y<TAB>name in physical pixels",
     morvi::cli::RunMonitors},
    {"refresh", "[--force]", "make the last dropped picture again when the month has changed",
     WithLayout<morvi::cli::RunRefresh>},
    {"holidays", "YEAR [LASTYEAR] | --check FILE",
     "print the holidays of YEAR (to LASTYEAR) as YYYY-MM-DD<TAB>name, or\ncompare the holiday "
     "file with the Cabinet Office's list",
     WithLayout<morvi::cli::RunHolidays>},
    {"styles", "", "print the valid style files as file<TAB>Name<TAB>User<TAB>Info",
     WithLayout<morvi::cli::RunStyles>},
    {"install-timer", "", morvi::cli::kInstallTimerSummary, morvi::cli::RunInstallTimer},
    {"uninstall-timer", "", "stop doing so", morvi::cli::RunUninstallTimer},
};

std::string Usage() {
  std::string text =
      "Usage: morvi-cli VERB [ARGS]\n"
      "       morvi-cli VERB --help   (the verb's arguments and options)\n"
      "\n"
      "Verbs:\n";
  for (const Verb& verb : kVerbs) {
    text += "  " + std::string(verb.name);
    if (!verb.arguments.empty()) text += " " + std::string(verb.arguments);
    text += '\n';
    for (std::size_t start = 0; start <= verb.summary.size();) {
      const std::size_t end = std::min(verb.summary.find('\n', start), verb.summary.size());
      text += "      " + std::string(verb.summary.substr(start, end - start)) + '\n';
      start = end + 1;
    }
  }
  text +=
      "\n"
      "Options:\n"
      "  --help          show this text\n"
      "  --version       show the program's version\n"
      "\n";
  text += morvi::cli::PlatformHelp();
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = morvi::cli::CommandLineArguments(argc, argv);
  if (args.empty()) {
    std::cerr << Usage();
    return 2;
  }
  const std::string verb = args.front();
  args.erase(args.begin());
  if (verb == "--help" || verb == "-h" || verb == "help") {
    std::cout << Usage();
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
  for (const Verb& known : kVerbs)
    if (known.name == verb) return known.run(args);
  std::cerr << "morvi-cli: unknown verb: " << verb << "\n\n" << Usage();
  return 2;
}

// morvi-cli: the program's work from the command line, on the same libraries as the window.

#include <iostream>
#include <string>
#include <vector>

#include "app/app_paths.h"
#include "cli/verbs.h"

namespace {

constexpr const char* kUsage =
    "Usage: morvi-cli VERB [ARGS]\n"
    "\n"
    "Verbs:\n"
    "  holidays YEAR   print the holidays of YEAR as YYYY-MM-DD<TAB>name\n"
    "  styles          print the valid style files as file<TAB>Name<TAB>User<TAB>Info\n"
    "  compose PICTURE [OPTIONS]\n"
    "                  make the calendar picture of PICTURE as a drop would and print its\n"
    "                  file name (morvi-cli compose --help lists the options)\n"
    "  --help          show this text\n"
    "\n"
    "Data files are read from the program's own folder.\n";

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
  const std::string folder = morvi::ApplicationFolder();
  if (verb == "holidays") return morvi::cli::RunHolidays(args, folder);
  if (verb == "styles") return morvi::cli::RunStyles(args, folder);
  if (verb == "compose") return morvi::cli::RunCompose(args, folder);
  std::cerr << "morvi-cli: unknown verb: " << verb << "\n\n" << kUsage;
  return 2;
}

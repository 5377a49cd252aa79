#pragma once
// The verbs of morvi-cli. Each takes its own arguments (after the verb) and the layout of the
// program's files, and returns the process exit code: 0 done (or nothing to do), 1 failed,
// 2 bad arguments.

#include <string>
#include <vector>

#include "app/app_paths.h"

namespace morvi::cli {

using Args = std::vector<std::string>;

int RunHolidays(const Args& args, const AppLayout& layout);
int RunStyles(const Args& args, const AppLayout& layout);
int RunCompose(const Args& args, const AppLayout& layout);
int RunRefresh(const Args& args, const AppLayout& layout);
int RunMonitors(const Args& args);
int RunInstallTimer(const Args& args);
int RunUninstallTimer(const Args& args);

}  // namespace morvi::cli

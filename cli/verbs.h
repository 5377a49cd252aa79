#pragma once
// The verbs of morvi-cli. Each takes its own arguments (after the verb) and returns the
// process exit code: 0 done, 1 failed, 2 bad arguments.

#include <string>
#include <vector>

namespace morvi::cli {

using Args = std::vector<std::string>;

int RunHolidays(const Args& args, const std::string& appFolder);
int RunStyles(const Args& args, const std::string& appFolder);
int RunCompose(const Args& args, const std::string& appFolder);

}  // namespace morvi::cli

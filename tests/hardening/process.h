#pragma once
// Runs a program as a child process with an argument list (never through a shell) and
// collects its exit code, stdout and stderr.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace morvi::test {

struct ProcessResult {
  int code = -1;  // exit code; -2 killed by a signal (a sanitizer's abort), -3 timed out
  std::string out, err;
};

// `environment` is the whole environment of the child. `cwd` empty: the caller's folder.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment,
                         const std::filesystem::path& cwd,
                         std::chrono::seconds timeout = std::chrono::seconds(60));

// This process's environment as a map.
std::map<std::string, std::string> CurrentEnvironment();

}  // namespace morvi::test

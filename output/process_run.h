#pragma once
// Running a desktop tool: an argument list, never a shell, always a time limit.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "output/tool_failure.h"

namespace morvi {

struct ProcessRun {
  bool started = false;
  bool timedOut = false;  // killed after the time limit
  bool crashed = false;   // ended by a signal
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
  bool Succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
};

// The first executable file `name` in the colon-separated `pathVar`; empty when there is none.
// Empty entries (the current folder) are skipped.
std::filesystem::path FindTool(const std::string& name, const std::string& pathVar);

// Runs `program` with `args`, standard input closed and exactly `vars` as its environment, all
// passed as their bytes (posix_spawn, no shell, no text conversion).
// A run still going after `timeout` is killed with SIGKILL (some tools ignore SIGTERM),
// together with every process it started: each tool runs in a process group of its own.
ProcessRun RunTool(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& vars,
                   std::chrono::milliseconds timeout);

// A failed run of `tool`.
ToolFailure DescribeFailure(const std::string& tool, const ProcessRun& run);

}  // namespace morvi

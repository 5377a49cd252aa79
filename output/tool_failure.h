#pragma once
// Why a desktop tool did not do its part, as a message tells it.

#include <string>
#include <vector>

namespace morvi {

// Why a tool did not do its part, for the message.
struct ToolFailure {
  enum class How { None, NotInstalled, NotStarted, TimedOut, Crashed, Exited };
  How how = How::None;
  std::vector<std::string> tools;  // the tool; NotInstalled: each that would have done
  int exitCode = 0;                // Exited
  std::string said;                // the first non-blank line of its standard error
  // One line for logs and tests: "xfconf-query exited with status 1: <first stderr line>".
  std::string English() const;
};

// None of `tools` is on PATH.
ToolFailure NotInstalled(std::vector<std::string> tools);

}  // namespace morvi

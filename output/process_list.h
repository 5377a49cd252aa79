#pragma once
// The processes of this machine as /proc shows them, for the backends that read back what a
// running desktop process shows (swaybg's picture, pcmanfm's desktop) and for their tests.

#include <sys/types.h>

#include <string>
#include <vector>

namespace morvi {

struct ProcessEntry {
  long pid = 0;
  uid_t uid = 0;
  std::vector<std::string> args;         // /proc/PID/cmdline
  std::vector<std::string> environment;  // /proc/PID/environ, "NAME=value" (empty if unreadable)
  bool Has(const std::string& variable) const;  // one "NAME=value" entry of environment
};

// Every process whose name (/proc/PID/comm) is `name`; empty when /proc cannot be read.
std::vector<ProcessEntry> ProcessesNamed(const std::string& name);

}  // namespace morvi

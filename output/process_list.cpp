#include "output/process_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "files/read_file.h"

namespace morvi {
namespace {

std::vector<std::string> NulSeparated(const std::string& bytes) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (begin < bytes.size()) {
    std::size_t end = bytes.find('\0', begin);
    if (end == std::string::npos) end = bytes.size();
    parts.push_back(bytes.substr(begin, end - begin));
    begin = end + 1;
  }
  return parts;
}

}  // namespace

bool ProcessEntry::Has(const std::string& variable) const {
  return std::find(environment.begin(), environment.end(), variable) != environment.end();
}

std::vector<ProcessEntry> ProcessesNamed(const std::string& name) {
  std::vector<ProcessEntry> found;
  std::error_code ec;
  std::filesystem::directory_iterator procs("/proc", ec);
  if (ec) return found;
  for (const auto& entry : procs) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (ReadWholeFile(entry.path() / "comm") != name + "\n") continue;
    struct stat owner {};
    if (::stat(entry.path().c_str(), &owner) != 0) continue;
    ProcessEntry process;
    process.pid = std::stol(pid);
    process.uid = owner.st_uid;
    process.args = NulSeparated(ReadWholeFile(entry.path() / "cmdline"));
    process.environment = NulSeparated(ReadWholeFile(entry.path() / "environ"));
    found.push_back(std::move(process));
  }
  return found;
}

}  // namespace morvi

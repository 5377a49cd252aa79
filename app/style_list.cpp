#include "app/style_list.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "files/path_text.h"
#include "text/ascii_case.h"

namespace morvi {
namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct Found {
  std::string name;  // PathText of the file's name, for sorting and showing
  std::filesystem::path file;
};

}  // namespace

std::vector<StyleListEntry> ListStyles(const std::filesystem::path& folder) {
  return ListStyles(std::vector<std::filesystem::path>{folder});
}

std::vector<StyleListEntry> ListStyles(const std::vector<std::filesystem::path>& folders) {
  std::vector<Found> found;
  std::set<std::string> seen;
  for (const std::filesystem::path& folder : folders) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
      std::error_code typeError;
      if (!it->is_regular_file(typeError)) continue;
      std::string name = PathText(it->path().filename());
      if (EndsWith(LowerAscii(name), ".style") && seen.insert(name).second)
        found.push_back({std::move(name), it->path()});
    }
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    const std::string la = LowerAscii(a.name), lb = LowerAscii(b.name);
    return la != lb ? la < lb : a.name < b.name;
  });
  std::vector<StyleListEntry> entries;
  for (Found& f : found) {
    StyleListEntry entry;
    entry.path = f.file;
    if (ReadStyleInfo(entry.path, entry.info)) {
      entry.fileName = std::move(f.name);
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

}  // namespace morvi

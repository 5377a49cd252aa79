#include "app/style_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/app_paths.h"

namespace morvi {
namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::vector<StyleListEntry> ListStyles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    std::string name = it->path().filename().string();
    if (EndsWith(Lower(name), ".style")) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = Lower(a), lb = Lower(b);
    return la != lb ? la < lb : a < b;
  });
  std::vector<StyleListEntry> entries;
  const std::string base = AddBackslash(folder);
  for (std::string& name : names) {
    StyleListEntry entry;
    if (ReadStyleInfo(base + name, entry.info)) {
      entry.fileName = std::move(name);
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

}  // namespace morvi

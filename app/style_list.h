#pragma once
// The style list of the main window: every valid "*.style" file of the program's style
// folders.

#include <filesystem>
#include <string>
#include <vector>

#include "profiles/style.h"

namespace morvi {

struct StyleListEntry {
  std::string fileName;        // name only, as text (PathText)
  std::filesystem::path path;  // full path: the folder it was found in and the name
  StyleInfo info;
};

// Files matching "*.style" (letter case ignored), sorted by name with case ignored; files
// whose section "StyleInfo" is incomplete are left out.
std::vector<StyleListEntry> ListStyles(const std::filesystem::path& folder);

// The same over several folders. A file name found in an earlier folder hides the same name
// (exactly, as the file system compares names) in later ones, even when the earlier file is
// not a valid style: the user's own "basic.style" replaces the shipped one.
std::vector<StyleListEntry> ListStyles(const std::vector<std::filesystem::path>& folders);

}  // namespace morvi

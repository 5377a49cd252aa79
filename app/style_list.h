#pragma once
// The style list of the main window: every valid "*.style" file of the program's folder.

#include <string>
#include <vector>

#include "profiles/style.h"

namespace morvi {

struct StyleListEntry {
  std::string fileName;  // name only, inside the program's folder
  StyleInfo info;
};

// Files matching "*.style" (letter case ignored), sorted by name with case ignored; files
// whose section "StyleInfo" is incomplete are left out.
std::vector<StyleListEntry> ListStyles(const std::string& folder);

}  // namespace morvi

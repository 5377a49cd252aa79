// The main window's style list: which files of the folder it shows, and in which order.

#include "app/style_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/profiles/profile_fixtures.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

std::string Info(const std::string& name) {
  return "[StyleInfo]\r\nName=" + name + "\r\nUser=u\r\nInfo=i\r\n";
}

std::vector<std::string> FileNames(const std::vector<StyleListEntry>& entries) {
  std::vector<std::string> names;
  for (const StyleListEntry& e : entries) names.push_back(e.fileName);
  return names;
}

TEST(ListStyles, SortsByNameIgnoringCaseAndMatchesTheExtensionInAnyCase) {
  test::TempDir dir;
  for (const char* name :
       {"b.style", "A.style", "c.STYLE", "a2.style", "a.style", "Zeta.Style", "_x.style"})
    test::WriteFile(dir / name, Info(name));
  EXPECT_EQ(FileNames(ListStyles(dir.path().string())),
            (std::vector<std::string>{"_x.style", "A.style", "a.style", "a2.style", "b.style",
                                      "c.STYLE", "Zeta.Style"}));
}

TEST(ListStyles, LeavesOutWhatIsNotAValidStyleFile) {
  test::TempDir dir;
  test::WriteFile(dir / "good.style",
                  test::Sjis("[StyleInfo]\r\nName=良い\r\nUser=\r\nInfo=説明\r\n"));
  test::WriteFile(dir / "noinfo.style", "[StyleInfo]\r\nName=n\r\nUser=u\r\n");
  test::WriteFile(dir / "error.style", "[StyleInfo]\r\nName=*ERROR*\r\nUser=u\r\nInfo=i\r\n");
  test::WriteFile(dir / "empty.style", "");
  test::WriteFile(dir / "other.ini", Info("ini"));
  test::WriteFile(dir / "old.style.bak", Info("backup"));
  test::WriteFile(dir / "style", Info("no dot"));
  fs::create_directory(dir / "folder.style");
  test::WriteFile(dir / "real.txt", Info("linked"));
  fs::create_symlink("real.txt", dir / "link.style");
  fs::create_symlink("nowhere", dir / "dangling.style");

  const std::vector<StyleListEntry> entries = ListStyles(dir.path().string());
  ASSERT_EQ(FileNames(entries), (std::vector<std::string>{"good.style", "link.style"}));
  EXPECT_EQ(entries[0].info.Name, "良い");
  EXPECT_EQ(entries[0].info.User, "");
  EXPECT_EQ(entries[0].info.Info, "説明");
  EXPECT_EQ(entries[1].info.Name, "linked");
}

TEST(ListStyles, MissingOrEmptyFolderGivesNoStyles) {
  test::TempDir dir;
  EXPECT_TRUE(ListStyles(dir.path().string()).empty());
  EXPECT_TRUE(ListStyles((dir / "missing").string()).empty());
}

TEST(ListStyles, ShipsTheStylesInTheirListOrder) {
  EXPECT_EQ(FileNames(ListStyles(test::SourceDataDir().string())),
            (std::vector<std::string>{"basic.style", "large4k.style", "light.style", "mobile.style",
                                      "outline.style", "side.style", "weekdays.style"}));
}

}  // namespace
}  // namespace morvi

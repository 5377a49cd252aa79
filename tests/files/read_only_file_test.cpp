#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/read_file.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(ReadOnlyFile, ReadsAnyRangeOfTheFile) {
  TempDir dir;
  WriteFile(dir / "bytes", "0123456789");
  ReadOnlyFile file;
  ASSERT_EQ(file.Open(dir / "bytes"), 0);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Size(), 10u);
  char got[4] = {};
  int error = -1;
  ASSERT_TRUE(file.ReadAt(6, got, 4, error));
  EXPECT_EQ(std::string(got, 4), "6789");
  EXPECT_EQ(error, 0);
  ASSERT_TRUE(file.ReadAt(0, got, 3, error));
  EXPECT_EQ(std::string(got, 3), "012");
  // Past the end: not all there, and no error of the system.
  EXPECT_FALSE(file.ReadAt(8, got, 4, error));
  EXPECT_EQ(error, 0);
}

// The size is the one the file had when opened, so a file that grows is read to that size.
TEST(ReadOnlyFile, AFileThatGrowsKeepsItsSizeAtOpening) {
  TempDir dir;
  WriteFile(dir / "growing", "abc");
  ReadOnlyFile file;
  ASSERT_EQ(file.Open(dir / "growing"), 0);
  {
    std::ofstream more(dir / "growing", std::ios::binary | std::ios::app);
    more << "defgh";
  }
  EXPECT_EQ(file.Size(), 3u);
  char got[3] = {};
  int error = 0;
  ASSERT_TRUE(file.ReadAt(0, got, 3, error));
  EXPECT_EQ(std::string(got, 3), "abc");
}

TEST(ReadOnlyFile, AMissingFileGivesItsErrno) {
  TempDir dir;
  ReadOnlyFile file;
  EXPECT_EQ(file.Open(dir / "missing"), ENOENT);
  EXPECT_FALSE(file.IsOpen());
}

// Opened by its bytes: a Shift_JIS name, which is not UTF-8, still names its file.
TEST(ReadOnlyFile, ANameThatIsNotUtf8StillNamesItsFile) {
#ifdef _WIN32
  MORVI_POSIX_ONLY("names as bytes");
#else
  TempDir dir;
  const std::filesystem::path name = dir / std::string("\x8E\xCA\x90\x5E.jpg");
  WriteFile(name, "photo");
  ReadOnlyFile file;
  ASSERT_EQ(file.Open(name), 0);
  EXPECT_EQ(file.Size(), 5u);
#endif
}

TEST(ReadOnlyFile, AMovedFileKeepsItsHandle) {
  TempDir dir;
  WriteFile(dir / "a", "xyz");
  ReadOnlyFile first;
  ASSERT_EQ(first.Open(dir / "a"), 0);
  ReadOnlyFile second = std::move(first);
  EXPECT_FALSE(first.IsOpen());  // NOLINT(bugprone-use-after-move): moved-from is closed
  ASSERT_TRUE(second.IsOpen());
  char got[3] = {};
  int error = 0;
  ASSERT_TRUE(second.ReadAt(0, got, 3, error));
  EXPECT_EQ(std::string(got, 3), "xyz");
}

}  // namespace
}  // namespace morvi

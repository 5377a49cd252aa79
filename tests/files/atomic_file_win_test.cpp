// The atomic writer on Windows: what the Win32 file functions give in place of the POSIX ones.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "files/atomic_file.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

// A name of the kind a Japanese user gives a picture.
const fs::path kJapaneseName = fs::path(u8"カレンダー（一月）.bmp");

TEST(AtomicFileWin, WritesNewAndReplacedFilesWholeUnderJapaneseNames) {
  test::TempDir dir;
  const fs::path folder = dir / std::string(reinterpret_cast<const char*>(u8"書類"));
  fs::create_directory(folder);
  const fs::path file = folder / kJapaneseName;
  // The first round makes the file and the other two replace it, with something longer and then
  // with nothing. An empty write must leave an empty file, not the 300,000 bytes of the round
  // before.
  for (const std::string& bytes :
       {std::string("first"), std::string(300'000, 'x'), std::string()}) {
    const WriteResult written = WriteFileAtomically(file, bytes);
    ASSERT_TRUE(written.ok) << written.reason;
    EXPECT_EQ(test::ReadFile(file), bytes);
  }
  EXPECT_EQ(test::FolderEntries(folder).size(), 1u) << "no temporary file is left";
}

TEST(AtomicFileWin, ACancelledWriteKeepsTheOldFileAndLeavesNothing) {
  test::TempDir dir;
  const fs::path file = dir.path() / kJapaneseName;
  test::WriteFile(file, "old");
  {
    // The block ends the writer's life without a Commit, so its destructor has removed the
    // temporary file before the folder is listed.
    AtomicFileWriter writer(file);
    ASSERT_TRUE(writer.Open().ok);
    writer.Write("new", 3);
  }
  EXPECT_EQ(test::ReadFile(file), "old");
  EXPECT_EQ(test::FolderEntries(dir.path()).size(), 1u);
}

TEST(AtomicFileWin, RefusalsLeaveTheTargetAsItWas) {
  test::TempDir dir;
  const fs::path readOnly = dir / "read-only.ini";
  test::WriteFile(readOnly, "old");
  ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  const fs::path folder = dir / "folder.bmp";
  fs::create_directory(folder);

  const struct {
    fs::path target;
    FileWriteError error;
  } cases[] = {{readOnly, FileWriteError::ReadOnly}, {folder, FileWriteError::NotRegularFile}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.string());
    const WriteResult written = WriteFileAtomically(c.target, "new");
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.error, c.error);
  }
  EXPECT_EQ(test::ReadFile(readOnly), "old");
  // Windows refuses to delete a file that has the read-only attribute, so it is taken off again to
  // let the test's folder be cleared away.
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  // The two targets themselves; a third name would be a temporary file from a refused write.
  EXPECT_EQ(test::FolderEntries(dir.path()).size(), 2u);
}

TEST(AtomicFileWin, AFileHeldOpenWithoutSharingIsNotReplacedAndSaysWhy) {
  test::TempDir dir;
  const fs::path file = dir / "morvi.bmp";
  test::WriteFile(file, "old");
  // What a viewer that keeps the picture open without sharing does.
  HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, not with null. Without a held file the
  // write would simply succeed and the test would prove nothing.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const WriteResult written = WriteFileAtomically(file, "new");
  // Closed before the checks, because a share mode of 0 keeps out readers too and ReadFile below
  // could not open the picture.
  CloseHandle(held);
  EXPECT_FALSE(written.ok);
  EXPECT_NE(written.reason.find("morvi.bmp"), std::string::npos) << written.reason;
  EXPECT_EQ(test::ReadFile(file), "old");
  EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"morvi.bmp"});
}

TEST(AtomicFileWin, StaleTemporaryFilesGoButALiveWritersStays) {
  test::TempDir dir;
  test::WriteFile(dir / ".morvi.ini.morvi-tmp-0123456789abcdef", "left by a writer that died");
  // This writer stays open until the end of the test. Its own temporary file must outlive both
  // cleanings, the one in Open and the direct call below.
  AtomicFileWriter live(dir / "other.ini");
  ASSERT_TRUE(live.Open().ok);  // which cleans the folder first
  const std::vector<std::string> left = test::FolderEntries(dir.path());
  // Fatal on purpose, since the next lines read left[0].
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(IsAtomicTempName(left[0])) << left[0];
  EXPECT_NE(left[0], ".morvi.ini.morvi-tmp-0123456789abcdef");
  EXPECT_EQ(RemoveStaleTempFiles(dir.path()), 0) << "the live writer's file stays";
  EXPECT_TRUE(live.Commit().ok);
  // Commit turned the temporary file into other.ini, so only that name is left although the writer
  // itself still exists.
  EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"other.ini"});
}

}  // namespace
}  // namespace morvi

// The one write path: what it replaces, what it refuses, what it keeps, and what it leaves
// behind after a crash.

#include "files/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;
using test::FolderEntries;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr uid_t kNobody = 65534;

struct stat Stat(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return st;
}

// --- Targets ---------------------------------------------------------------------------------

// What stands under the name before the write, and what the write must do about it.
struct TargetCase {
  const char* name;
  // Makes the thing at `dir/target` (and anything it points to); "" when the case cannot be
  // set up here, with the reason in `skip`.
  std::function<void(const fs::path& dir, std::string& skip)> make;
  FileWriteError expected;
  // After the write: the thing must be as it was (refused) or hold the new bytes.
  std::function<void(const fs::path& dir)> check;
};

void MakeFifo(const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0666), 0); }

void MakeSocket(const fs::path& file, std::string& skip) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (file.string().size() >= sizeof address.sun_path) {
    skip = "the temporary folder's path is too long for a socket";
    return;
  }
  std::strcpy(address.sun_path, file.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

const std::vector<TargetCase> kTargetCases = {
    {"NothingThere", [](const fs::path&, std::string&) {}, FileWriteError::None,
     [](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / "target"), "new"); }},
    {"RegularFile", [](const fs::path& dir, std::string&) { WriteFile(dir / "target", "old"); },
     FileWriteError::None, [](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / "target"), "new"); }},
    {"LinkToARegularFile",
     [](const fs::path& dir, std::string&) {
       fs::create_directory(dir / "real");
       WriteFile(dir / "real" / "file", "old");
       fs::create_symlink("real/file", dir / "target");
     },
     FileWriteError::None,
     [](const fs::path& dir) {
       EXPECT_TRUE(fs::is_symlink(dir / "target"));
       EXPECT_EQ(ReadFile(dir / "real" / "file"), "new");
     }},
    {"DanglingLinkMakesTheFileItNames",
     [](const fs::path& dir, std::string&) { fs::create_symlink("named", dir / "target"); },
     FileWriteError::None,
     [](const fs::path& dir) {
       EXPECT_TRUE(fs::is_symlink(dir / "target"));
       EXPECT_EQ(ReadFile(dir / "named"), "new");
     }},
    {"Folder",
     [](const fs::path& dir, std::string&) {
       fs::create_directory(dir / "target");
       WriteFile(dir / "target" / "keep", "keep");
     },
     FileWriteError::NotRegularFile,
     [](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / "target" / "keep"), "keep"); }},
    {"Fifo", [](const fs::path& dir, std::string&) { MakeFifo(dir / "target"); },
     FileWriteError::NotRegularFile,
     [](const fs::path& dir) { EXPECT_TRUE(fs::is_fifo(dir / "target")); }},
    {"LinkToAFifo",
     [](const fs::path& dir, std::string&) {
       MakeFifo(dir / "fifo");
       fs::create_symlink("fifo", dir / "target");
     },
     FileWriteError::NotRegularFile,
     [](const fs::path& dir) { EXPECT_TRUE(fs::is_fifo(dir / "fifo")); }},
    {"Socket", [](const fs::path& dir, std::string& skip) { MakeSocket(dir / "target", skip); },
     FileWriteError::NotRegularFile,
     [](const fs::path& dir) { EXPECT_TRUE(fs::is_socket(dir / "target")); }},
    {"LinkToDevNull",
     [](const fs::path& dir, std::string&) { fs::create_symlink("/dev/null", dir / "target"); },
     FileWriteError::NotRegularFile,
     [](const fs::path&) {
       EXPECT_TRUE(fs::is_character_file("/dev/null"));
       EXPECT_EQ(Stat("/dev/null").st_rdev, makedev(1, 3));
     }},
    {"DeviceNode",
     [](const fs::path& dir, std::string& skip) {
       if (::mknod((dir / "target").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
         skip = std::string("cannot make a device node: ") + std::strerror(errno);
     },
     FileWriteError::NotRegularFile,
     [](const fs::path& dir) { EXPECT_TRUE(fs::is_character_file(dir / "target")); }},
    {"ReadOnlyFile",
     [](const fs::path& dir, std::string&) {
       WriteFile(dir / "target", "old");
       fs::permissions(dir / "target", fs::perms(0444));
     },
     FileWriteError::ReadOnly,
     [](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / "target"), "old"); }},
    {"LinkToAReadOnlyFile",
     [](const fs::path& dir, std::string&) {
       WriteFile(dir / "file", "old");
       fs::permissions(dir / "file", fs::perms(0444));
       fs::create_symlink("file", dir / "target");
     },
     FileWriteError::ReadOnly,
     [](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / "file"), "old"); }},
    {"LinkOfAnotherUserToAThirdUsersFile",
     [](const fs::path& dir, std::string& skip) {
       if (::geteuid() != 0) {
         skip = "needs root to give the link away";
         return;
       }
       WriteFile(dir / "file", "old");  // root's
       fs::create_symlink("file", dir / "target");
       ASSERT_EQ(::lchown((dir / "target").c_str(), kNobody, kNobody), 0);
     },
     FileWriteError::LinkRefused,
     [](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / "file"), "old"); }},
};

const std::vector<TargetCase>& TargetCases() { return kTargetCases; }

class AtomicTarget : public ::testing::TestWithParam<std::size_t> {};

TEST_P(AtomicTarget, ReplacesOnlyARegularFileAndReportsWhatItRefuses) {
  const TargetCase& c = TargetCases()[GetParam()];
  TempDir dir;
  std::string skip;
  c.make(dir.path(), skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  const std::vector<std::string> before = FolderEntries(dir.path());

  const WriteResult result = WriteFileAtomically(dir / "target", "new");
  EXPECT_EQ(result.error, c.expected) << result.reason;
  EXPECT_EQ(result.ok, c.expected == FileWriteError::None) << result.reason;
  if (!result.ok) {
    EXPECT_NE(result.reason.find("target"), std::string::npos) << result.reason;
    EXPECT_EQ(FolderEntries(dir.path()), before);  // no temporary file stays
  }
  c.check(dir.path());
  for (const std::string& name : FolderEntries(dir.path()))
    EXPECT_FALSE(IsAtomicTempName(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Targets, AtomicTarget,
                         ::testing::Range<std::size_t>(0, TargetCases().size()),
                         [](const auto& row) { return TargetCases()[row.param].name; });

// --- Owner and mode --------------------------------------------------------------------------

TEST(AtomicWrite, KeepsThePermissionBitsOfTheOldFile) {
  for (const auto mode : {0600, 0640, 0644, 0666, 0700}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    WriteFile(dir / "f", "old");
    ASSERT_EQ(::chmod((dir / "f").c_str(), static_cast<mode_t>(mode)), 0);
    ASSERT_TRUE(WriteFileAtomically(dir / "f", "new").ok);
    EXPECT_EQ(Stat(dir / "f").st_mode & 07777, static_cast<mode_t>(mode));
    EXPECT_EQ(ReadFile(dir / "f"), "new");
  }
}

TEST(AtomicWrite, ANewFileGets0666LessTheUmask) {
  TempDir dir;
  const mode_t old = ::umask(027);
  const WriteResult result = WriteFileAtomically(dir / "f", "new");
  ::umask(old);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(Stat(dir / "f").st_mode & 07777, 0640u);
}

TEST(AtomicWrite, ARewriteByRootKeepsTheUsersFileTheUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir dir;
  WriteFile(dir / "f", "old");
  ASSERT_EQ(::chown((dir / "f").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod((dir / "f").c_str(), 0600), 0);
  ASSERT_TRUE(WriteFileAtomically(dir / "f", "new").ok);
  const struct stat st = Stat(dir / "f");
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFile(dir / "f"), "new");
}

TEST(AtomicWrite, RootFollowsAUsersLinkToThatUsersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir dir;
  WriteFile(dir / "file", "old");
  ASSERT_EQ(::chown((dir / "file").c_str(), kNobody, kNobody), 0);
  fs::create_symlink("file", dir / "link");
  ASSERT_EQ(::lchown((dir / "link").c_str(), kNobody, kNobody), 0);
  const WriteResult result = WriteFileAtomically(dir / "link", "new");
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(ReadFile(dir / "file"), "new");
  EXPECT_EQ(Stat(dir / "file").st_uid, kNobody);
}

// --- Folders on the way ------------------------------------------------------------------------

// A link among the folders of the path is judged as a link to the file is: one of another user
// leads only into that user's folder.
struct FolderLinkCase {
  const char* name;
  bool needsRoot;
  // Makes dir/Documents (a link, or links, to a folder) and gives the folder it leads to.
  std::function<fs::path(const fs::path& dir)> make;
  bool refused;
};

TEST(AtomicFolders, ALinkOfAnotherUserLeadsOnlyIntoThatUsersFolder) {
  const auto give = [](const fs::path& file) {
    ASSERT_EQ(::lchown(file.c_str(), kNobody, kNobody), 0) << file;
  };
  const std::vector<FolderLinkCase> cases = {
      {"OwnLinkToOwnFolder", false,
       [](const fs::path& dir) {
         fs::create_directory(dir / "real");
         fs::create_symlink("real", dir / "Documents");
         return dir / "real";
       },
       false},
      {"OwnAbsoluteLinkThroughDotDot", false,
       [](const fs::path& dir) {
         fs::create_directories(dir / "a" / "b");
         fs::create_directory(dir / "real");
         fs::create_symlink(dir / "a" / "b" / ".." / ".." / "real", dir / "Documents");
         return dir / "real";
       },
       false},
      {"AnotherUsersLinkIntoRootsFolder", true,
       [&give](const fs::path& dir) {
         fs::create_directory(dir / "root-only");
         fs::create_symlink("root-only", dir / "Documents");
         give(dir / "Documents");
         return dir / "root-only";
       },
       true},
      {"AnotherUsersLinkIntoThatUsersFolder", true,
       [&give](const fs::path& dir) {
         fs::create_directory(dir / "theirs");
         give(dir / "theirs");
         fs::create_symlink("theirs", dir / "Documents");
         give(dir / "Documents");
         return dir / "theirs";
       },
       false},
      {"OwnLinkToAnotherUsersLinkIntoRootsFolder", true,
       [&give](const fs::path& dir) {
         fs::create_directory(dir / "root-only");
         fs::create_symlink("root-only", dir / "planted");
         give(dir / "planted");
         fs::create_symlink("planted", dir / "Documents");
         return dir / "root-only";
       },
       true},
      {"AnotherUsersLinkDeeperInThePath", true,
       [&give](const fs::path& dir) {
         fs::create_directories(dir / "root-only" / "sub");
         fs::create_directory(dir / "home");
         fs::create_symlink("../root-only", dir / "home" / "link");
         give(dir / "home" / "link");
         fs::create_symlink("home/link/sub", dir / "Documents");
         return dir / "root-only" / "sub";
       },
       true},
  };
  for (const FolderLinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && ::geteuid() != 0) continue;
    TempDir dir;
    const fs::path folder = c.make(dir.path());
    const WriteResult result = WriteFileAtomically(dir / "Documents" / "morvi.bmp", "new");
    EXPECT_EQ(result.ok, !c.refused) << result.reason;
    EXPECT_EQ(result.error, c.refused ? FileWriteError::LinkRefused : FileWriteError::None)
        << result.reason;
    if (c.refused) {
      EXPECT_NE(result.reason.find("morvi.bmp"), std::string::npos) << result.reason;
      EXPECT_TRUE(FolderEntries(folder).empty() ||
                  FolderEntries(folder) == std::vector<std::string>{"sub"});
    } else {
      EXPECT_EQ(ReadFile(folder / "morvi.bmp"), "new");
    }
  }
}

// Every step after the folder is opened happens in it: a folder moved away and replaced
// while the file is written gets the file (or loses its temporary file), never the new one.
TEST(AtomicFolders, AFolderSwappedDuringTheWriteIsTheOneWrittenInto) {
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "cancel");
    TempDir dir;
    fs::create_directory(dir / "a");
    {
      AtomicFileWriter writer(dir / "a" / "f");
      ASSERT_TRUE(writer.Open().ok);
      ASSERT_TRUE(writer.Write("new", 3));
      fs::rename(dir / "a", dir / "moved");
      fs::create_directory(dir / "a");
      if (commit) {
        EXPECT_TRUE(writer.Commit().ok);
      }
    }
    EXPECT_TRUE(FolderEntries(dir / "a").empty());
    const std::vector<std::string> moved = FolderEntries(dir / "moved");
    EXPECT_EQ(moved, commit ? std::vector<std::string>{"f"} : std::vector<std::string>{});
  }
}

// The same with the folders swapped back and forth by another process meanwhile.
TEST(AtomicFolders, CancelledWritesLeaveNoTemporaryFileWhileTheFolderIsSwapped) {
  TempDir dir;
  fs::create_directory(dir / "a");
  fs::create_directory(dir / "b");
  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    for (;;)
      ::renameat2(AT_FDCWD, (dir / "a").c_str(), AT_FDCWD, (dir / "b").c_str(), RENAME_EXCHANGE);
  }
  for (int i = 0; i < 1000; ++i) {
    AtomicFileWriter writer(dir / "a" / "f");
    if (writer.Open().ok) writer.Write("x", 1);
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  EXPECT_TRUE(FolderEntries(dir / "a").empty());
  EXPECT_TRUE(FolderEntries(dir / "b").empty());
}

// --- Temporary files -------------------------------------------------------------------------

TEST(AtomicTempFiles, NamesAreRecognisedOnlyInTheirOwnForm) {
  struct Case {
    const char* name;
    bool temp;
  } cases[] = {
      {".morvi.bmp.morvi-tmp-0123456789abcdef", true},
      {".Morvi.ini.morvi-tmp-fedcba9876543210", true},
      {"morvi.bmp.morvi-tmp-0123456789abcdef", false},   // not hidden
      {".morvi.bmp.morvi-tmp-0123456789ABCDEF", false},  // upper-case digits
      {".morvi.bmp.morvi-tmp-0123456789abcde", false},   // one digit short
      {".morvi-tmp-0123456789abcdef", false},            // no target name
      {".morvi.bmp", false},
      {"morvi.bmp", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAtomicTempName(c.name), c.temp) << c.name;
}

TEST(AtomicTempFiles, NoTemporaryFileStaysAndNamesAreNotPredictable) {
  TempDir dir;
  // Names an older writer would have used next, planted in advance, block nothing.
  for (int i = 0; i < 100; ++i)
    WriteFile(dir / (".f.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(i)), "x");
  ASSERT_TRUE(WriteFileAtomically(dir / "f", "new").ok);
  EXPECT_EQ(ReadFile(dir / "f"), "new");
  EXPECT_EQ(FolderEntries(dir.path()).size(), 101u);  // ours alive: the planted ones stay
}

TEST(AtomicTempFiles, StaleOnesAreRemovedAndLiveOnesKept) {
  TempDir dir;
  const fs::path stale = dir / ".f.morvi-tmp-00000000000000aa";
  const fs::path live = dir / ".g.morvi-tmp-00000000000000bb";
  WriteFile(stale, "left by a crash");
  WriteFile(live, "being written");
  // A writer that is alive holds its lock (another open file description, as another
  // process would have).
  const int holder = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  // Left by an earlier version: of an ended process, and of this one (alive).
  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  const fs::path oldStale = dir / (".Morvi.ini.tmp-" + std::to_string(ended) + "-3");
  const fs::path oldLive = dir / (".Morvi.ini.tmp-" + std::to_string(::getpid()) + "-3");
  WriteFile(oldStale, "x");
  WriteFile(oldLive, "x");
  // Look-alikes that are no temporary files.
  fs::create_directory(dir / ".h.morvi-tmp-00000000000000cc");
  WriteFile(dir / "f.morvi-tmp-00000000000000dd", "a user's file");

  ASSERT_TRUE(WriteFileAtomically(dir / "f", "new").ok);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(oldStale));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(oldLive));
  EXPECT_TRUE(fs::is_directory(dir / ".h.morvi-tmp-00000000000000cc"));
  EXPECT_TRUE(fs::exists(dir / "f.morvi-tmp-00000000000000dd"));
  ::close(holder);
  EXPECT_EQ(RemoveStaleTempFiles(dir.path()), 1);  // now that its writer has gone
  EXPECT_FALSE(fs::exists(live));
}

// Writers killed at random moments leave at most their temporary file, never a damaged
// target; the next write removes what they left.
TEST(AtomicTempFiles, RandomKillsLeaveNothingAfterTheNextWrite) {
  TempDir dir;
  const fs::path file = dir / "big.bmp";
  const std::string bytes(4 << 20, 'p');
  WriteFile(file, bytes);
  std::mt19937 random(20261225);
  int leftBehind = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) WriteFileAtomically(file, bytes);
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 30000)(random));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(fs::file_size(file), bytes.size());
    leftBehind += static_cast<int>(FolderEntries(dir.path()).size()) - 1;
  }
  ASSERT_TRUE(WriteFileAtomically(file, bytes).ok);
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"big.bmp"});
  RecordProperty("TempFilesSeenBetweenKills", leftBehind);
}

// --- Write errors ----------------------------------------------------------------------------

// In a child whose SIGXFSZ is at its default, as in a program's start: a write beyond the
// file-size limit is a reported failure, not the end of the process.
TEST(AtomicWrite, TheFileSizeLimitIsAFailureAndTheOldFileStays) {
  TempDir dir;
  WriteFile(dir / "f", "old");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const WriteResult result = WriteFileAtomically(dir / "f", std::string(1 << 20, 'n'));
    const bool told = !result.ok && result.error == FileWriteError::TooLarge &&
                      result.reason.find(std::strerror(EFBIG)) != std::string::npos;
    ::_exit(told ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(dir / "f"), "old");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"f"});
}

TEST(AtomicFileWriter, WritesInPiecesAndDropsAnUncommittedFile) {
  TempDir dir;
  WriteFile(dir / "f", "old");
  {
    AtomicFileWriter writer(dir / "f");
    ASSERT_TRUE(writer.Open().ok);
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
      const std::string piece(static_cast<std::size_t>(i * 7 % 1500),
                              static_cast<char>('a' + i % 26));
      ASSERT_TRUE(writer.Write(piece.data(), piece.size()));
      expected += piece;
    }
    const std::string large(3 << 20, 'L');  // beyond the buffer: goes straight out
    ASSERT_TRUE(writer.Write(large.data(), large.size()));
    expected += large;
    ASSERT_TRUE(writer.Commit().ok);
    EXPECT_EQ(ReadFile(dir / "f"), expected);
  }
  {
    AtomicFileWriter writer(dir / "f");
    ASSERT_TRUE(writer.Open().ok);
    ASSERT_TRUE(writer.Write("never", 5));
  }
  EXPECT_NE(ReadFile(dir / "f"), "never");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"f"});
}

}  // namespace
}  // namespace morvi

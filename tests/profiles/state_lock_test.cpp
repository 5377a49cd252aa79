// The one lock around Morvi's shared state: re-entrant in a process, exclusive between
// threads and processes, and no read-change-write of the settings file lost to another.

#include "profiles/state_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "profiles/ini_file.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using namespace std::chrono_literals;

TEST(StateLock, ReentrantInOneThreadExclusiveBetweenThreads) {
  test::TempDir dir;
  const auto settings = dir / "Morvi.ini";
  StateLock outer = StateLock::Acquire(settings);
  ASSERT_TRUE(outer.held()) << outer.reason();
  {
    const StateLock inner = StateLock::Acquire(settings, 0ms);
    EXPECT_TRUE(inner.held());
  }
  std::atomic<bool> gotIt{false};
  std::thread other([&] {
    const StateLock early = StateLock::Acquire(settings, 50ms);
    EXPECT_FALSE(early.held());
    EXPECT_TRUE(early.timedOut());
    const StateLock late = StateLock::Acquire(settings, 5s);
    gotIt = late.held();
  });
  std::this_thread::sleep_for(300ms);
  outer.Release();  // the inner release above kept it held
  other.join();
  EXPECT_TRUE(gotIt);
  // Nothing is left beside the settings file but, on Windows, which cannot lock a folder, the
  // file it locks instead.
#ifdef _WIN32
  EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{".morvi-lock"});
#else
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
#endif
}

TEST(StateLock, AMissingFolderGivesAnUnheldLockWithItsReason) {
  test::TempDir dir;
  const StateLock lock = StateLock::Acquire(dir / "no" / "Morvi.ini", 0ms);
  EXPECT_FALSE(lock.held());
  EXPECT_FALSE(lock.timedOut());
  EXPECT_NE(lock.reason().find("no"), std::string::npos) << lock.reason();
  const StateLock made = StateLock::Acquire(dir / "made" / "Morvi.ini", 0ms, true);
  EXPECT_TRUE(made.held()) << made.reason();
}

// Processes of their own, each rewriting the file key by key while the others do: every
// key of every writer is there at the end.
TEST(StateLock, ParallelWritersInOtherProcessesLoseNoUpdate) {
  test::TempDir dir;
  const std::filesystem::path settings = dir / "Morvi.ini";
  const std::filesystem::path writer = test::BinProgram("profile_writer");
  constexpr int kWriters = 6, kKeys = 50, kRounds = 3;
  int lost = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::filesystem::remove(settings);
    std::vector<test::ProgramRun> runs(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
      writers.emplace_back([&, w] {
        runs[w] = test::RunProgram(writer, {settings.string(), "Setting",
                                            "W" + std::to_string(w) + "_", std::to_string(kKeys)});
      });
    for (std::thread& t : writers) t.join();
    for (const test::ProgramRun& run : runs) EXPECT_EQ(run.exitCode, 0) << run.err;
    const ProfileDocument doc = ProfileDocument::Load(settings);
    for (int w = 0; w < kWriters; ++w)
      for (int k = 1; k <= kKeys; ++k) {
        const std::string key = "W" + std::to_string(w) + "_" + std::to_string(k);
        if (doc.Read("Setting", key, "lost") != std::to_string(k)) ++lost;
      }
  }
  EXPECT_EQ(lost, 0) << "of " << kWriters * kKeys * kRounds << " writes";
}

}  // namespace
}  // namespace morvi

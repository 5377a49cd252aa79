// Running tools: an argument list with no shell, exactly the given environment, a time limit.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "output/process_run.h"
#include "tests/output/desktop/desktop_fixture.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

TEST(FindTool, LooksOnlyInTheGivenPath) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "a");
  std::filesystem::create_directories(dir / "b");
  test::WriteFile(dir / "a" / "tool", "not executable");
  test::WriteFile(dir / "b" / "tool", "#!/bin/sh\n");
  std::filesystem::permissions(dir / "b" / "tool", std::filesystem::perms::owner_all);
  std::filesystem::create_directories(dir / "c" / "tool");  // a folder of that name
  const std::string a = (dir / "a").string(), b = (dir / "b").string(), c = (dir / "c").string();

  EXPECT_EQ(FindTool("tool", a + ":" + c + ":" + b), dir / "b" / "tool");
  EXPECT_EQ(FindTool("tool", a + ":" + c), std::filesystem::path());
  EXPECT_EQ(FindTool("tool", ""), std::filesystem::path());
  EXPECT_EQ(FindTool("tool", "::relative:" + b), dir / "b" / "tool");
  EXPECT_EQ(FindTool("../b/tool", a), std::filesystem::path());
  EXPECT_EQ(FindTool("sh", "/nonexistent"), std::filesystem::path());
}

TEST(RunTool, ArgumentsArriveIntactWithNoShellInBetween) {
  test::FakeDesktop desk;
  desk.AddFake("tool");
  const std::vector<std::string> args{
      "-x",           "--",   "a b", "it's", "\"q\"", "$HOME",           "$(touch boom)",
      "`touch boom`", "壁紙", "",    ";",    "*",     test::kNonUtf8Name};
  const ProcessRun run =
      RunTool(desk.fakeBin() / "tool", args, desk.Env("").vars, std::chrono::milliseconds(5000));
  EXPECT_TRUE(run.Succeeded());
  EXPECT_EQ(desk.Calls("tool"), std::vector<std::vector<std::string>>{args});
  EXPECT_FALSE(std::filesystem::exists("boom"));
}

TEST(RunTool, GetsExactlyTheGivenEnvironment) {
  test::TempDir dir;
  const std::string bytes = std::string("/home/") + test::kNonUtf8Name;
  const ProcessRun run =
      RunTool("/usr/bin/env", {}, {{"ONLY", "this one"}, {"PATH", "/nowhere"}, {"HOME", bytes}},
              std::chrono::milliseconds(5000));
  ASSERT_TRUE(run.Succeeded()) << run.err;
  EXPECT_EQ(run.out, "HOME=" + bytes + "\nONLY=this one\nPATH=/nowhere\n");
}

// A tool that ends but leaves a process behind holding its output open: what it wrote is
// kept, and the run does not wait for what it left.
TEST(RunTool, EndsWithTheToolNotWithWhatItLeftRunning) {
  test::TempDir dir;
  const std::filesystem::path tool = dir / "tool";
  const std::filesystem::path pid = dir / "pid";
  test::WriteFile(tool, "#!/bin/sh\necho before\nsleep 30 & echo $! >\"$1\"\necho after >&2\n");
  std::filesystem::permissions(tool, std::filesystem::perms(0755));
  const ProcessRun run =
      RunTool(tool, {pid.string()}, {{"PATH", "/usr/bin:/bin"}}, std::chrono::milliseconds(20000));
  // What it left is still running when the run is over: the run did not wait for it.
  const long left = std::atol(test::ReadFile(pid).c_str());
  ASSERT_GT(left, 0);
  EXPECT_EQ(::kill(static_cast<pid_t>(left), 0), 0);
  ::kill(static_cast<pid_t>(left), SIGKILL);
  EXPECT_TRUE(run.Succeeded());
  EXPECT_EQ(run.out, "before\n");
  EXPECT_EQ(run.err, "after\n");
}

TEST(RunTool, ExitStatusAndStandardErrorAreKept) {
  test::FakeDesktop desk;
  desk.AddFake("tool");
  desk.SetExit("tool", 3);
  desk.SetStdout("tool", "some output");
  desk.SetStderr("tool", "\n  first line  \nsecond line");
  const ProcessRun run =
      RunTool(desk.fakeBin() / "tool", {}, desk.Env("").vars, std::chrono::milliseconds(5000));
  EXPECT_TRUE(run.started);
  EXPECT_FALSE(run.Succeeded());
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out, "some output\n");
  EXPECT_EQ(DescribeFailure("tool", run).English(), "tool exited with status 3: first line");

  const ProcessRun missing =
      RunTool(desk.root() / "no-such-tool", {}, desk.Env("").vars, std::chrono::milliseconds(5000));
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(DescribeFailure("no-such-tool", missing)
                .English()
                .rfind("no-such-tool could not be started", 0),
            0u);
}

TEST(RunTool, AToolIgnoringSigtermIsKilledAtTheTimeLimit) {
  test::FakeDesktop desk;
  desk.AddFake("tool");
  desk.SetHang("tool");
  const auto start = std::chrono::steady_clock::now();
  const ProcessRun run =
      RunTool(desk.fakeBin() / "tool", {}, desk.Env("").vars, std::chrono::milliseconds(200));
  EXPECT_LT(std::chrono::steady_clock::now() - start, test::kHangDeadline);
  EXPECT_TRUE(run.timedOut);
  EXPECT_FALSE(run.Succeeded());
  EXPECT_EQ(DescribeFailure("tool", run).English(), "tool did not finish in time and was stopped");
}

// A process that has ended (or is only a zombie left for init to reap).
bool Gone(pid_t pid) {
  const std::string stat = test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return true;
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

TEST(RunTool, AHungToolIsKilledWithEverythingItStarted) {
  test::TempDir dir;
  const std::filesystem::path tool = dir / "tool";
  const std::filesystem::path pids = dir / "pids";
  // A child and a grandchild that would outlive the tool, and SIGTERM ignored throughout.
  test::WriteFile(tool,
                  "#!/bin/sh\n"
                  "trap '' TERM\n"
                  "sleep 300 & echo $! >>\"$1\"\n"
                  "sh -c 'sleep 300 & echo $! >>\"$1\"; wait' sh \"$1\" &\n"
                  "sleep 300\n");
  std::filesystem::permissions(tool, std::filesystem::perms(0755));
  const ProcessRun run =
      RunTool(tool, {pids.string()}, {{"PATH", "/usr/bin:/bin"}}, std::chrono::milliseconds(500));
  EXPECT_TRUE(run.timedOut);
  std::vector<pid_t> started;
  std::istringstream lines(test::ReadFile(pids));
  for (long pid = 0; lines >> pid;) started.push_back(static_cast<pid_t>(pid));
  ASSERT_EQ(started.size(), 2u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (pid_t pid : started) {
    while (!Gone(pid) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Gone(pid)) << "process " << pid << " outlived the tool";
    if (!Gone(pid)) ::kill(pid, SIGKILL);
  }
}

}  // namespace
}  // namespace morvi

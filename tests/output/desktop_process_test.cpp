// Running tools: an argument list with no shell, exactly the given environment, a time limit.

#include <gtest/gtest.h>

#include <chrono>

#include "output/process_run.h"
#include "tests/output/desktop/desktop_fixture.h"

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
      "-x",           "--",   "a b", "it's", "\"q\"", "$HOME", "$(touch boom)",
      "`touch boom`", "壁紙", "",    ";",    "*"};
  const ProcessRun run =
      RunTool(desk.fakeBin() / "tool", args, desk.Env("").vars, std::chrono::milliseconds(5000));
  EXPECT_TRUE(run.Succeeded());
  EXPECT_EQ(desk.Calls("tool"), std::vector<std::vector<std::string>>{args});
  EXPECT_FALSE(std::filesystem::exists("boom"));
}

TEST(RunTool, GetsExactlyTheGivenEnvironment) {
  test::TempDir dir;
  const ProcessRun run = RunTool("/usr/bin/env", {}, {{"ONLY", "this one"}, {"PATH", "/nowhere"}},
                                 std::chrono::milliseconds(5000));
  ASSERT_TRUE(run.Succeeded()) << run.err;
  EXPECT_EQ(run.out, "ONLY=this one\nPATH=/nowhere\n");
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
  EXPECT_EQ(DescribeFailure("tool", run), "tool exited with status 3: first line");

  const ProcessRun missing =
      RunTool(desk.root() / "no-such-tool", {}, desk.Env("").vars, std::chrono::milliseconds(5000));
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(DescribeFailure("no-such-tool", missing).rfind("no-such-tool could not be started", 0),
            0u);
}

TEST(RunTool, AToolIgnoringSigtermIsKilledAtTheTimeLimit) {
  test::FakeDesktop desk;
  desk.AddFake("tool");
  desk.SetHang("tool");
  const auto start = std::chrono::steady_clock::now();
  const ProcessRun run =
      RunTool(desk.fakeBin() / "tool", {}, desk.Env("").vars, std::chrono::milliseconds(200));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(run.timedOut);
  EXPECT_FALSE(run.Succeeded());
  EXPECT_EQ(DescribeFailure("tool", run), "tool did not finish in time and was stopped");
}

}  // namespace
}  // namespace morvi

// `morvi-cli styles` end to end: the built program on the style files beside it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "profiles/style.h"
#include "tests/profiles/profile_fixtures.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace morvi {
namespace {

namespace fs = std::filesystem;

struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

CliRun RunCli(const fs::path& exe, std::vector<std::string> args) {
  test::TempDir io;
  const std::string outPath = (io / "out").string();
  const std::string errPath = (io / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  args.insert(args.begin(), exe.string());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  CliRun run;
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << exe;
    return run;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = test::ReadFile(outPath);
  run.err = test::ReadFile(errPath);
  return run;
}

// The program copied into a folder of our own, which is where it looks for style files.
class CliCopy {
 public:
  CliCopy() {
    fs::copy_file(test::BinDir() / "morvi-cli", dir_ / "morvi-cli");
    fs::permissions(dir_ / "morvi-cli", fs::perms::owner_all);
  }
  void Add(const std::string& name, const std::string& bytes) const {
    test::WriteFile(dir_ / name, bytes);
  }
  CliRun Run(const std::vector<std::string>& args) const {
    return RunCli(dir_ / "morvi-cli", args);
  }

 private:
  test::TempDir dir_;
};

TEST(StylesCli, PrintsTheBundledStylesInListOrder) {
  const CliRun run = RunCli(test::BinDir() / "morvi-cli", {"styles"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  std::string expected;
  for (const char* file : {"basic.style", "large4k.style", "light.style", "mobile.style",
                           "outline.style", "side.style"}) {
    StyleInfo info;
    ASSERT_TRUE(ReadStyleInfo(test::SourceDataDir() / file, info)) << file;
    expected += std::string(file) + "\t" + info.Name + "\t" + info.User + "\t" + info.Info + "\n";
  }
  EXPECT_EQ(run.out, expected);
  EXPECT_NE(run.out.find("\tベーシック\t"), std::string::npos);  // UTF-8, not CP932
}

TEST(StylesCli, PrintsOnlyValidStylesOfItsOwnFolder) {
  CliCopy cli;
  cli.Add("b.style", test::Sjis("[StyleInfo]\r\nName=青①\r\nUser=作者\r\nInfo=説明\r\n"));
  cli.Add("A.STYLE", "[StyleInfo]\nName=utf8 名前\nUser=\nInfo=i\n");
  cli.Add("c.style", "[StyleInfo]\r\nName=n\r\nUser=u\r\n");
  cli.Add("d.txt", "[StyleInfo]\r\nName=n\r\nUser=u\r\nInfo=i\r\n");
  const CliRun run = cli.Run({"styles"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "A.STYLE\tutf8 名前\t\ti\nb.style\t青①\t作者\t説明\n");
  EXPECT_EQ(run.err, "");
}

TEST(StylesCli, KeepsOneLineOfFourFieldsWhateverTheTextsHold) {
  CliCopy cli;
  cli.Add("t.style", "[StyleInfo]\r\nName=a\tb\r\nUser=\"\tu\t\"\r\nInfo=i\r\n");
  const CliRun run = cli.Run({"styles"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "t.style\ta b\t u \ti\n");
}

TEST(StylesCli, NoStylesPrintNothing) {
  CliCopy cli;
  const CliRun run = cli.Run({"styles"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
}

TEST(StylesCli, RefusesArguments) {
  const CliRun run = RunCli(test::BinDir() / "morvi-cli", {"styles", "extra"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err, "");
}

}  // namespace
}  // namespace morvi

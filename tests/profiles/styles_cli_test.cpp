// `morvi-cli styles` end to end: the built program on the style files beside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "profiles/style.h"
#include "tests/profiles/profile_fixtures.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

using CliRun = test::ProgramRun;
using test::RunProgram;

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
    return RunProgram(dir_ / "morvi-cli", args);
  }

 private:
  test::TempDir dir_;
};

TEST(StylesCli, PrintsTheBundledStylesInListOrder) {
  const CliRun run = RunProgram(test::BinDir() / "morvi-cli", {"styles"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  std::string expected;
  for (const char* file : {"basic.style", "large4k.style", "light.style", "mobile.style",
                           "outline.style", "side.style", "weekdays.style"}) {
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
  const CliRun run = RunProgram(test::BinDir() / "morvi-cli", {"styles", "extra"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err, "");
}

}  // namespace
}  // namespace morvi

// `morvi-cli holidays YEAR` end to end: the built program on the holiday file beside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/holidays/law_holidays.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

using CliRun = test::ProgramRun;
using test::RunProgram;

fs::path BuiltCli() { return test::BinDir() / "morvi-cli"; }

// The program with a holiday file of our own beside it: it reads its data from its own folder.
class CliCopy {
 public:
  explicit CliCopy(const std::string* holidayFile) {
    fs::copy_file(BuiltCli(), dir_ / "morvi-cli");
    fs::permissions(dir_ / "morvi-cli", fs::perms::owner_all);
    if (holidayFile) test::WriteFile(dir_ / "morvi.dat", *holidayFile);
  }
  CliRun Run(const std::vector<std::string>& args) const {
    return RunProgram(dir_ / "morvi-cli", args);
  }
  std::string HolidayFilePath() const {
    return (fs::canonical(dir_.path()) / "morvi.dat").string();
  }

 private:
  test::TempDir dir_;
};

const char kMessage[] = "休日データが見つからないか、破損しています。";

std::string Expected(int year) {
  std::string text;
  for (const auto& [date, name] : test::LawHolidays(year, year))
    text += test::IsoDate(date) + "\t" + name + "\n";
  return text;
}

TEST(HolidaysCli, Year2026) {
  const CliRun run = RunProgram(BuiltCli(), {"holidays", "2026"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "2026-01-01\t元日\n"
            "2026-01-12\t成人の日\n"
            "2026-02-11\t建国記念の日\n"
            "2026-02-23\t天皇誕生日\n"
            "2026-03-20\t春分の日\n"
            "2026-04-29\t昭和の日\n"
            "2026-05-03\t憲法記念日\n"
            "2026-05-04\tみどりの日\n"
            "2026-05-05\tこどもの日\n"
            "2026-05-06\t振替休日\n"
            "2026-07-20\t海の日\n"
            "2026-08-11\t山の日\n"
            "2026-09-21\t敬老の日\n"
            "2026-09-22\t国民の休日\n"
            "2026-09-23\t秋分の日\n"
            "2026-10-12\tスポーツの日\n"
            "2026-11-03\t文化の日\n"
            "2026-11-23\t勤労感謝の日\n");
}

std::string Expected(int first, int last) {
  std::string text;
  for (const auto& [date, name] : test::LawHolidays(first, last))
    text += test::IsoDate(date) + "\t" + name + "\n";
  return text;
}

TEST(HolidaysCli, EveryYearFrom1955To2050IsTheLaw) {
  for (int year = 1955; year <= 2050; ++year) {
    const CliRun run = RunProgram(BuiltCli(), {"holidays", std::to_string(year)});
    EXPECT_EQ(run.exitCode, 0) << year;
    EXPECT_EQ(run.out, Expected(year)) << year;
  }
}

TEST(HolidaysCli, SpanOfYears) {
  const CliRun run = RunProgram(BuiltCli(), {"holidays", "1955", "2050"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, Expected(1955, 2050));
  EXPECT_EQ(RunProgram(BuiltCli(), {"holidays", "2026", "2026.0"}).out, Expected(2026));
}

// The shipped file against the list kept from the Cabinet Office's (Shift_JIS, CR LF, with
// its header), as a user checks it.
TEST(HolidaysCli, CheckShippedFileAgainstPublishedList) {
  const CliRun run = RunProgram(
      BuiltCli(), {"holidays", "--check", test::FixturePath("holidays/data/holiday_jp.csv")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "1970-2050: no differences\n");
}

TEST(HolidaysCli, CheckPrintsEveryDifference) {
  // 元日, 文化の日 and a name with a tab, in Shift_JIS.
  const std::string file =
      "FIX,1,1,\x8C\xB3\x93\xFA\r\nFIX,11,3,\x95\xB6\x89\xBB\x82\xCC\x93\xFA\r\n"
      "FIX,5,1,a\tb,2019,2019\r\n";
  const CliCopy cli(&file);
  test::TempDir dir;
  test::WriteFile(dir / "list.csv",
                  "\xEF\xBB\xBF国民の祝日・休日月日,国民の祝日・休日名称\r\n"
                  "2019/1/1,元日\r\n2019/5/1,休日（祝日扱い）\r\n2019/5/6,休日\r\n"
                  "2020/1/1,元日\r\n2020/5/1,x\r\n2020/11/3,文化\tの日\r\n");
  const CliRun run = cli.Run({"holidays", "--check", (dir / "list.csv").string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "");
  // 3 November 2019 is a Sunday.
  EXPECT_EQ(run.out,
            "2019-05-06\tmissing\t休日\n"
            "2019-11-03\textra\t文化の日\n"
            "2019-11-04\textra\t振替休日\n"
            "2020-05-01\tmissing\tx\n"
            "2020-11-03\twrong name\t文化の日 (list: 文化 の日)\n"
            "2019-2020: 5 differences\n");

  const std::string broken = file + "FIX,x,1,y\r\n";
  const CliCopy brokenCli(&broken);
  const CliRun brokenRun = brokenCli.Run({"holidays", "--check", (dir / "list.csv").string()});
  EXPECT_EQ(brokenRun.exitCode, 1);
  EXPECT_EQ(brokenRun.err, kMessage + brokenCli.HolidayFilePath() + "\n");
}

TEST(HolidaysCli, CheckWithABadList) {
  test::TempDir dir;
  test::WriteFile(dir / "bad.csv", "date,name\r\n2019/1/1,元日\r\n2019/2/30,x\r\n");
  test::WriteFile(dir / "header.csv", "date,name\r\n");
  struct BadList {
    std::string path;
    std::string err;
  };
  const BadList cases[] = {
      {(dir / "bad.csv").string(), "morvi-cli holidays: " + (dir / "bad.csv").string() +
                                       ", line 3: not YYYY/M/D,name: 2019/2/30,x\n"},
      {(dir / "header.csv").string(),
       "morvi-cli holidays: " + (dir / "header.csv").string() + " lists no dates\n"},
      {(dir / "none.csv").string(),
       "morvi-cli holidays: cannot read " + (dir / "none.csv").string() + "\n"},
      {dir.path().string(), "morvi-cli holidays: cannot read " + dir.path().string() + "\n"},
  };
  for (const BadList& c : cases) {
    const CliRun run = RunProgram(BuiltCli(), {"holidays", "--check", c.path});
    EXPECT_EQ(run.exitCode, 1) << c.path;
    EXPECT_EQ(run.out, "") << c.path;
    EXPECT_EQ(run.err, c.err);
  }
}

// A name goes out as one tab-separated field, as `styles` prints its texts.
TEST(HolidaysCli, TabsInNames) {
  const std::string file = "FIX,1,1,a\tb\t\r\n";
  const CliCopy cli(&file);
  const CliRun run = cli.Run({"holidays", "2027"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "2027-01-01\ta b \n");
}

TEST(HolidaysCli, BrokenHolidayFile) {
  struct BrokenCase {
    const char* what;
    std::optional<std::string> file;
    std::string out;
  };
  // 元日 and 文化の日 in Shift_JIS.
  const std::string newYear = "FIX,1,1,\x8C\xB3\x93\xFA";
  const std::string culture = "FIX,11,3,\x95\xB6\x89\xBB\x82\xCC\x93\xFA";
  const BrokenCase cases[] = {
      {"missing file", std::nullopt, ""},
      {"month a word", newYear + "\r\nFIX,May,3,x\r\n" + culture + "\r\n", "2027-01-01\t元日\n"},
      {"blank line at the end", newYear + "\r\n" + culture + "\r\n\r\n",
       "2027-01-01\t元日\n2027-11-03\t文化の日\n"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CliCopy cli(c.file ? &*c.file : nullptr);
    const CliRun run = cli.Run({"holidays", "2027"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, kMessage + cli.HolidayFilePath() + "\n");
  }
}

TEST(HolidaysCli, FileWithLfLineEnds) {
  const std::string file = "FIX,1,1,元日\nFIX,11,3,文化の日\nFURIKAE,0,0,振替休日\n";
  const CliCopy cli(&file);
  const CliRun run = cli.Run({"holidays", "2028"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "2028-01-01\t元日\n2028-11-03\t文化の日\n");
}

TEST(HolidaysCli, BadArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {"holidays"},
      {"holidays", "2027", "2026"},
      {"holidays", "abc"},
      {"holidays", "2026", "2027", "2028"},
      {"holidays", "2026", "x"},
      {"holidays", "--check"},
      {"holidays", "--check", "a", "b"},
      {"holidays", "0"},
      {"holidays", "10000"},
      {"holidays", "2026.5"},
      {"holidays", "1e300"},
      {"holidays", "-2026"},
      {"holidays", ""},
  };
  for (const std::vector<std::string>& args : cases) {
    const CliRun run = RunProgram(BuiltCli(), args);
    EXPECT_EQ(run.exitCode, 2) << args.back();
    EXPECT_EQ(run.out, "") << args.back();
    EXPECT_NE(run.err, "") << args.back();
  }
}

}  // namespace
}  // namespace morvi

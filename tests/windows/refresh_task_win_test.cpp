// The daily refresh on Windows, registered and removed under Wine: through Task Scheduler, and
// through the Run key where the scheduler is not used.
#include "windows/refresh_task_win.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include <string>
#include <vector>

namespace morvi {

void PrintTo(WindowsRefreshKind kind, std::ostream* os) {
  static constexpr const char* kNames[] = {"None", "Scheduler", "RunKey"};
  *os << kNames[static_cast<int>(kind)];
}

namespace {

const std::filesystem::path kCli =
    std::filesystem::path(u8"C:\\Program Files\\モルヴィ 1.2\\morvi-cli.exe");

class WindowsRefresh : public testing::Test {
 protected:
  void SetUp() override { UninstallWindowsRefresh(); }
  void TearDown() override { UninstallWindowsRefresh(); }
};

// Wine's scheduler takes a task but keeps no action of it: there the install must fall back to
// the Run key rather than report a task that would never run. Real Windows keeps the task.
TEST_F(WindowsRefresh, WhatIsInstalledRunsTheProgramAndUninstallLeavesNothing) {
  const WindowsRefreshResult installed = InstallWindowsRefresh(kCli);
  ASSERT_TRUE(installed.ok) << installed.reason;
  std::filesystem::path program;
  EXPECT_EQ(InstalledWindowsRefresh(&program), installed.kind);
  EXPECT_EQ(program, kCli);
  // Installed again: one registration, updated, not a second one.
  ASSERT_TRUE(InstallWindowsRefresh(kCli).ok);
  const WindowsRefreshResult removed = UninstallWindowsRefresh();
  EXPECT_TRUE(removed.ok) << removed.reason;
  EXPECT_EQ(InstalledWindowsRefresh(), WindowsRefreshKind::None);
}

TEST_F(WindowsRefresh, TheRunKeyNamesTheProgramWhole) {
  const WindowsRefreshResult installed = InstallWindowsRefresh(kCli, false);
  ASSERT_TRUE(installed.ok) << installed.reason;
  EXPECT_EQ(installed.kind, WindowsRefreshKind::RunKey);
  std::filesystem::path program;
  EXPECT_EQ(InstalledWindowsRefresh(&program), WindowsRefreshKind::RunKey);
  EXPECT_EQ(program, kCli) << "a path with blanks stays one argument";

  ASSERT_TRUE(UninstallWindowsRefresh().ok);
  EXPECT_EQ(InstalledWindowsRefresh(), WindowsRefreshKind::None);
}

TEST_F(WindowsRefresh, ARelativeProgramIsRefused) {
  const WindowsRefreshResult installed = InstallWindowsRefresh("morvi-cli.exe");
  EXPECT_FALSE(installed.ok);
  EXPECT_EQ(InstalledWindowsRefresh(), WindowsRefreshKind::None);
}

TEST(CommandOfTaskXml, TheExecActionsProgramWithItsEntitiesUndone) {
  EXPECT_EQ(CommandOfTaskXml(L"<Task><Actions><Exec><Command>C:\\A &amp; B\\m.exe</Command>"
                             L"<Arguments>refresh</Arguments></Exec></Actions></Task>"),
            L"C:\\A & B\\m.exe");
  EXPECT_EQ(CommandOfTaskXml(L"<Task><Actions/></Task>"), L"");
  EXPECT_EQ(CommandOfTaskXml(L"<Command>cut"), L"");
}

TEST(QuoteWindowsArgument, EveryArgumentReadsBackWhole) {
  const std::vector<std::wstring> args = {L"",          L"plain",         L"two words",
                                          L"a\"b",      L"a\\\"b",        L"trailing\\",
                                          L"C:\\a b\\", L"\\\\server\\x", L"日本語 名前"};
  std::wstring line = L"program.exe";
  for (const std::wstring& a : args) line += L" " + QuoteWindowsArgument(a);
  int count = 0;
  LPWSTR* parsed = CommandLineToArgvW(line.c_str(), &count);
  ASSERT_EQ(count, static_cast<int>(args.size()) + 1);
  for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(parsed[i + 1], args[i]) << i;
  LocalFree(parsed);
}

}  // namespace
}  // namespace morvi

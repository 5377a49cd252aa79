#pragma once
// Keeping the calendar current on Windows: a daily task of the user's own in Task Scheduler
// that runs "morvi-cli refresh" (and once at logon), or, where the scheduler cannot be had, a
// value under the user's Run key that refreshes at logon. The program's path and its argument
// are handed over apart, never as text for a shell.

#include <filesystem>
#include <string>
#include <string_view>

namespace morvi {

inline constexpr const wchar_t* kRefreshTaskName = L"Morvi refresh";

enum class WindowsRefreshKind { None, Scheduler, RunKey };

struct WindowsRefreshResult {
  bool ok = false;
  WindowsRefreshKind kind = WindowsRefreshKind::None;
  std::string reason;  // when !ok: the call that failed and Windows' error number
};

// Registers `cli refresh`. With `scheduler` false the Run key is used straight away (for
// tests, and where a policy forbids tasks).
WindowsRefreshResult InstallWindowsRefresh(const std::filesystem::path& cli, bool scheduler = true);
// Removes the task and the Run value, whichever exist; ok when neither is left.
WindowsRefreshResult UninstallWindowsRefresh();
// How the refresh is registered now, and the program it runs (empty when None).
WindowsRefreshKind InstalledWindowsRefresh(std::filesystem::path* program = nullptr);

// The program of a task's exec action in the scheduler's XML, its entities undone.
std::wstring CommandOfTaskXml(std::wstring_view xml);

// One argument as CommandLineToArgvW reads it back (for the Run key's command line).
std::wstring QuoteWindowsArgument(const std::wstring& argument);

}  // namespace morvi

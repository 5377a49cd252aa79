#include <windows.h>

#include <map>

#include "tests/support/test_support.h"
#include "windows/refresh_task_win.h"

namespace morvi::test {
namespace {

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// This process's environment with `changes` applied, as CreateProcessW takes it.
std::wstring EnvironmentBlock(const std::vector<std::string>& changes) {
  std::map<std::wstring, std::wstring> vars;  // Windows sorts the block by name
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* e = strings; *e; e += wcslen(e) + 1) {
    const std::wstring entry = e;
    const std::size_t eq = entry.find(L'=', 1);
    if (eq != std::wstring::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  FreeEnvironmentStringsW(strings);
  for (const std::string& change : changes) {
    const std::size_t eq = change.find('=');
    if (eq == std::string::npos)
      vars.erase(Wide(change));
    else
      vars[Wide(change.substr(0, eq))] = Wide(change.substr(eq + 1));
  }
  std::wstring block;
  for (const auto& [name, value] : vars) block += name + L'=' + value + L'\0';
  block += L'\0';
  return block;
}

HANDLE InheritableFile(const std::filesystem::path& file, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProgramRun RunProgram(const std::filesystem::path& exe, const std::vector<std::string>& args,
                      const std::vector<std::string>& env,
                      const std::filesystem::path& workingDir) {
  std::wstring line = QuoteWindowsArgument(exe.wstring());
  for (const std::string& a : args) line += L' ' + QuoteWindowsArgument(Wide(a));
  std::wstring block = EnvironmentBlock(env);

  TempDir io;
  HANDLE in = InheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = InheritableFile(io / "out", GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = InheritableFile(io / "err", GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  ProgramRun run;
  const BOOL started =
      CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(),
                     workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &process);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) {
    run.err = "cannot start " + exe.string() + ": error " + std::to_string(GetLastError());
    return run;
  }
  // A hung program fails its test instead of holding the suite up.
  if (WaitForSingleObject(process.hProcess, 120'000) == WAIT_TIMEOUT) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    run.err = "killed after 120 s: " + exe.string() + "\n";
  } else {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.exitCode = static_cast<int>(code);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  run.out += ReadFile(io / "out");
  run.err += ReadFile(io / "err");
  return run;
}

}  // namespace morvi::test

#include "windows/refresh_task_win.h"

#include <windows.h>
// After windows.h:
#include <comdef.h>
#include <taskschd.h>

#include "windows/com_ptr.h"

namespace morvi {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string Failed(const char* call, long error) {
  return std::string(call) + " failed (error " + std::to_string(static_cast<unsigned long>(error)) +
         ")";
}

// A BSTR for one call.
class Bstr {
 public:
  explicit Bstr(const std::wstring& text) : b_(SysAllocString(text.c_str())) {}
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return b_; }

 private:
  BSTR b_;
};

// The root folder of the user's tasks, or the failure.
HRESULT TaskRoot(Com<ITaskService>& service, Com<ITaskFolder>& root) {
  HRESULT hr = CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ITaskService, reinterpret_cast<void**>(service.put()));
  if (FAILED(hr)) return hr;
  const VARIANT none{};
  hr = service->Connect(none, none, none, none);
  if (FAILED(hr)) return hr;
  return service->GetFolder(Bstr(L"\\"), root.put());
}

HRESULT AddTrigger(ITaskDefinition* task, TASK_TRIGGER_TYPE2 type) {
  Com<ITriggerCollection> triggers;
  HRESULT hr = task->get_Triggers(triggers.put());
  if (FAILED(hr)) return hr;
  Com<ITrigger> trigger;
  hr = triggers->Create(type, trigger.put());
  if (FAILED(hr)) return hr;
  if (type == TASK_TRIGGER_DAILY) {
    Com<IDailyTrigger> daily;
    hr = trigger->QueryInterface(IID_IDailyTrigger, reinterpret_cast<void**>(daily.put()));
    if (FAILED(hr)) return hr;
    daily->put_DaysInterval(1);
    // Just after midnight: the first minute of a new month.
    return trigger->put_StartBoundary(Bstr(L"2000-01-01T00:01:00"));
  }
  return S_OK;
}

HRESULT RegisterTask(const std::filesystem::path& cli) {
  Com<ITaskService> service;
  Com<ITaskFolder> root;
  HRESULT hr = TaskRoot(service, root);
  if (FAILED(hr)) return hr;
  Com<ITaskDefinition> task;
  hr = service->NewTask(0, task.put());
  if (FAILED(hr)) return hr;
  Com<ITaskSettings> settings;
  if (SUCCEEDED(task->get_Settings(settings.put()))) {
    // A day missed while the computer was off is made up when it is on again.
    settings->put_StartWhenAvailable(VARIANT_TRUE);
    settings->put_DisallowStartIfOnBatteries(VARIANT_FALSE);
  }
  if (FAILED(hr = AddTrigger(task.get(), TASK_TRIGGER_DAILY))) return hr;
  // At logon too where the scheduler can (Wine's cannot); the daily run alone suffices.
  AddTrigger(task.get(), TASK_TRIGGER_LOGON);
  Com<IActionCollection> actions;
  if (FAILED(hr = task->get_Actions(actions.put()))) return hr;
  Com<IAction> action;
  if (FAILED(hr = actions->Create(TASK_ACTION_EXEC, action.put()))) return hr;
  Com<IExecAction> exec;
  hr = action->QueryInterface(IID_IExecAction, reinterpret_cast<void**>(exec.put()));
  if (FAILED(hr)) return hr;
  if (FAILED(hr = exec->put_Path(Bstr(cli.wstring())))) return hr;
  if (FAILED(hr = exec->put_Arguments(Bstr(L"refresh")))) return hr;
  Com<IRegisteredTask> registered;
  const VARIANT none{};
  return root->RegisterTaskDefinition(Bstr(kRefreshTaskName), task.get(), TASK_CREATE_OR_UPDATE,
                                      none, none, TASK_LOGON_INTERACTIVE_TOKEN, none,
                                      registered.put());
}

// The program the registered task runs, as the scheduler has stored it, or empty.
std::filesystem::path TaskProgram() {
  Com<ITaskService> service;
  Com<ITaskFolder> root;
  if (FAILED(TaskRoot(service, root))) return {};
  Com<IRegisteredTask> registered;
  if (FAILED(root->GetTask(Bstr(kRefreshTaskName), registered.put()))) return {};
  BSTR xml = nullptr;
  if (FAILED(registered->get_Xml(&xml)) || !xml) return {};
  const std::wstring command = CommandOfTaskXml(xml);
  SysFreeString(xml);
  return std::filesystem::path(command);
}

void UninstallTask() {
  Com<ITaskService> service;
  Com<ITaskFolder> root;
  if (SUCCEEDED(TaskRoot(service, root))) root->DeleteTask(Bstr(kRefreshTaskName), 0);
}

LSTATUS SetRunValue(const std::filesystem::path& cli) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  const std::wstring line = QuoteWindowsArgument(cli.wstring()) + L" refresh";
  status =
      RegSetValueExW(key, kRefreshTaskName, 0, REG_SZ, reinterpret_cast<const BYTE*>(line.c_str()),
                     static_cast<DWORD>((line.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return status;
}

// The program the Run value names, or empty.
std::filesystem::path RunValueProgram() {
  wchar_t line[4096] = {};
  DWORD size = sizeof line;
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRefreshTaskName, RRF_RT_REG_SZ, nullptr, line,
                   &size) != ERROR_SUCCESS)
    return {};
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(line, &count);
  std::filesystem::path program =
      args && count > 0 ? std::filesystem::path(args[0]) : std::filesystem::path();
  LocalFree(args);
  return program;
}

}  // namespace

std::wstring CommandOfTaskXml(std::wstring_view xml) {
  const std::wstring_view open = L"<Command>", close = L"</Command>";
  const std::size_t start = xml.find(open);
  if (start == std::wstring_view::npos) return {};
  const std::size_t end = xml.find(close, start);
  if (end == std::wstring_view::npos) return {};
  const std::wstring_view escaped = xml.substr(start + open.size(), end - start - open.size());
  static constexpr std::pair<std::wstring_view, wchar_t> kEntities[] = {
      {L"&amp;", L'&'}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&apos;", L'\''}};
  std::wstring command;
  for (std::size_t i = 0; i < escaped.size();) {
    bool entity = false;
    for (const auto& [name, c] : kEntities)
      if (escaped.substr(i, name.size()) == name) {
        command += c;
        i += name.size();
        entity = true;
        break;
      }
    if (!entity) command += escaped[i++];
  }
  return command;
}

std::wstring QuoteWindowsArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // Backslashes are doubled only before a quote, which itself is escaped.
    quoted.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    quoted += c;
  }
  quoted.append(slashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

WindowsRefreshResult InstallWindowsRefresh(const std::filesystem::path& cli, bool scheduler) {
  WindowsRefreshResult result;
  if (!cli.is_absolute()) {
    result.reason = "the program's path is not absolute";
    return result;
  }
  std::string schedulerFailure;
  if (scheduler) {
    ComScope com;
    HRESULT hr = com.usable() ? RegisterTask(cli) : E_FAIL;
    // Believed only when the stored task names the program: a scheduler may take a task and
    // keep no action of it (Wine's does).
    if (SUCCEEDED(hr) && TaskProgram() != cli) {
      UninstallTask();
      hr = E_NOTIMPL;
    }
    if (SUCCEEDED(hr)) {
      // One way at a time: a Run value of an earlier install would refresh twice at logon.
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kRefreshTaskName);
      result.ok = true;
      result.kind = WindowsRefreshKind::Scheduler;
      return result;
    }
    schedulerFailure = Failed("Task Scheduler", hr) + "; ";
  }
  const LSTATUS status = SetRunValue(cli);
  if (status != ERROR_SUCCESS) {
    result.reason = schedulerFailure + Failed("RegSetValueExW (Run)", status);
    return result;
  }
  result.ok = true;
  result.kind = WindowsRefreshKind::RunKey;
  return result;
}

WindowsRefreshResult UninstallWindowsRefresh() {
  WindowsRefreshResult result;
  {
    ComScope com;
    if (com.usable()) UninstallTask();
  }
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kRefreshTaskName);
  if (InstalledWindowsRefresh() != WindowsRefreshKind::None) {
    result.reason = "the refresh is still registered";
    return result;
  }
  result.ok = true;
  return result;
}

WindowsRefreshKind InstalledWindowsRefresh(std::filesystem::path* program) {
  std::filesystem::path found;
  WindowsRefreshKind kind = WindowsRefreshKind::None;
  {
    ComScope com;
    if (com.usable()) found = TaskProgram();
  }
  if (!found.empty()) {
    kind = WindowsRefreshKind::Scheduler;
  } else if (!(found = RunValueProgram()).empty()) {
    kind = WindowsRefreshKind::RunKey;
  }
  if (program) *program = found;
  return kind;
}

}  // namespace morvi

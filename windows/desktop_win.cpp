/*
 * Lists the monitors, sets and reads their wallpapers, and opens files through the shell.
 * IDesktopWallpaper is tried first; where it cannot be had or lists no monitor, the older calls
 * step in, which know one picture for the whole desktop. Functions that take an IDesktopWallpaper
 * work on the object given, while their counterparts without one create it. Those declare the
 * pixel scope, then COM, then the object, so that destruction in reverse releases the object
 * before COM is closed.
 */
#include "windows/desktop_win.h"

#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <shellapi.h>
#include <shellscalingapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>

#include "windows/com_ptr.h"

namespace morvi {
namespace {

std::string Failed(const char* call, DWORD error) {
  return std::string(call) + " failed (error " + std::to_string(error) + ")";
}

// The HRESULT is printed as an unsigned decimal: 0x80004005 reads 2147500037.
std::string Failed(const char* call, HRESULT hr) { return Failed(call, static_cast<DWORD>(hr)); }

PixelRect ToPixelRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Right and bottom lie just past the last pixel, so equal edges already mean no area.
bool IsEmpty(const PixelRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The primary monitor first (the one at the desktop's origin), the others in their order.
void PrimaryFirst(std::vector<WindowsMonitor>& monitors) {
  const auto primary = std::find_if(monitors.begin(), monitors.end(), [](const WindowsMonitor& m) {
    return m.rect.left == 0 && m.rect.top == 0;
  });
  // Rotating only up to the primary keeps the others in order: A, P, B becomes P, A, B.
  if (primary != monitors.end()) std::rotate(monitors.begin(), primary, primary + 1);
}

// The calling thread sees physical pixels while this lives: a process that declared no DPI
// awareness would otherwise get every monitor scaled to 96 DPI. Looked up, since Windows
// before 10 (1607) lacks the call.
class PhysicalPixels {
 public:
  PhysicalPixels() {
    // GetModuleHandleW adds no reference to the module, so there is nothing to free.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    set_ = user32 ? reinterpret_cast<Setter>(reinterpret_cast<void (*)()>(
                        GetProcAddress(user32, "SetThreadDpiAwarenessContext")))
                  : nullptr;
    if (!set_) return;
    previous_ = set_(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // A Windows 10 that does not know the V2 context returns null for it; the older per-monitor
    // context is tried then.
    if (!previous_) previous_ = set_(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  }
  ~PhysicalPixels() {
    // Null when no context was changed, and then there is nothing to restore. When it is set, set_
    // is valid as well.
    if (previous_) set_(previous_);
  }
  PhysicalPixels(const PhysicalPixels&) = delete;
  PhysicalPixels& operator=(const PhysicalPixels&) = delete;

 private:
  using Setter = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
  Setter set_ = nullptr;
  DPI_AWARENESS_CONTEXT previous_ = nullptr;
};

// The DPI of the monitor showing most of `rect`, / 96; 1 where Windows cannot say (before 8.1).
double ScaleAt(const PixelRect& rect) {
  using Getter = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
  // Looked up once for the process. The library stays loaded, since the pointer is used for as
  // long as the program runs.
  static const Getter get = [] {
    const HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return shcore ? reinterpret_cast<Getter>(
                        reinterpret_cast<void (*)()>(GetProcAddress(shcore, "GetDpiForMonitor")))
                  : nullptr;
  }();
  // The rectangle must be in physical pixels, so callers hold a PhysicalPixels around this.
  const RECT r{rect.left, rect.top, rect.right, rect.bottom};
  UINT x = 0, y = 0;
  if (!get ||
      FAILED(get(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), MDT_EFFECTIVE_DPI, &x, &y)) ||
      x == 0)
    return 1;
  // 144 DPI gives 1.5.
  return x / 96.0;
}

// Called once per display, with the target vector passed through `list`. It returns TRUE even for
// a monitor it cannot read, because FALSE would end the enumeration. The ID here is the display
// device name, not the device path that IDesktopWallpaper uses.
BOOL CALLBACK AddDisplayMonitor(HMONITOR handle, HDC, LPRECT, LPARAM list) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(handle, &info)) return TRUE;
  auto& monitors = *reinterpret_cast<std::vector<WindowsMonitor>*>(list);
  WindowsMonitor monitor{info.szDevice, ToPixelRect(info.rcMonitor)};
  if (info.dwFlags & MONITORINFOF_PRIMARY)
    monitors.insert(monitors.begin(), monitor);
  else
    monitors.push_back(monitor);
  return TRUE;
}

// The system's IDesktopWallpaper (COM must be usable on the thread); false where there is none.
bool SystemDesktopWallpaper(Com<IDesktopWallpaper>& desktop) {
  return SUCCEEDED(CoCreateInstance(CLSID_DesktopWallpaper, nullptr, CLSCTX_ALL,
                                    IID_IDesktopWallpaper,
                                    reinterpret_cast<void**>(desktop.put())));
}

// The picture for a monitor of rectangle `rect`: the one made for it, else the one made for
// its top-left corner, else the first.
const WindowsMonitorPicture& PictureFor(const std::vector<WindowsMonitorPicture>& pictures,
                                        const PixelRect& rect) {
  // Two passes, so that an exact match late in the list wins over a mere corner match before it.
  // The corner still finds the right picture when only the monitor's size differs.
  for (const WindowsMonitorPicture& picture : pictures)
    if (picture.monitor == rect) return picture;
  for (const WindowsMonitorPicture& picture : pictures)
    if (picture.monitor.left == rect.left && picture.monitor.top == rect.top) return picture;
  // Needs a non-empty list; both callers of the per-monitor path refuse an empty one beforehand.
  return pictures.front();
}

// A REG_SZ of one character, stored with its terminating NUL as every reader expects.
LSTATUS SetOneCharacter(HKEY key, const wchar_t* name, wchar_t value) {
  const wchar_t data[] = {value, L'\0'};
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), sizeof data);
}

}  // namespace

// Gives an empty path on failure, and then fills `reason` if the caller passed one.
std::filesystem::path WindowsDocumentsFolder(std::string* reason) {
  PWSTR folder = nullptr;
  const HRESULT got = SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_CREATE, nullptr, &folder);
  std::filesystem::path documents;
  if (SUCCEEDED(got))
    documents = folder;
  else if (reason)
    *reason = Failed("SHGetKnownFolderPath", static_cast<DWORD>(got));
  // Freed on either outcome, as SHGetKnownFolderPath asks; CoTaskMemFree accepts null.
  CoTaskMemFree(folder);
  return documents;
}

WindowsDesktopResult SetWindowsWallpaper(const std::filesystem::path& bmp) {
  WindowsDesktopResult result;
  HKEY key = nullptr;
  // The style goes first, so that the desktop applies it with the new picture. A key that
  // cannot be opened still leaves the picture to be set.
  const LSTATUS opened =
      RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (opened == ERROR_SUCCESS) {
    SetOneCharacter(key, L"WallpaperStyle", L'0');
    SetOneCharacter(key, L"TileWallpaper", L'0');
    RegCloseKey(key);
  }
  // The call takes a non-const pointer, hence a writable copy of the path.
  std::wstring file = bmp.wstring();
  // The flags store the choice in the user's profile and tell running windows of the change.
  if (!SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, file.data(),
                             SPIF_UPDATEINIFILE | SPIF_SENDCHANGE)) {
    result.reason = Failed("SystemParametersInfoW(SPI_SETDESKWALLPAPER)", GetLastError());
    return result;
  }
  result.ok = true;
  return result;
}

std::filesystem::path WindowsWallpaper() {
  wchar_t file[MAX_PATH + 1] = {};
  if (!SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, file, 0)) return {};
  return std::filesystem::path(file);
}

// Attached monitors with a real area, the primary first. A monitor that cannot be read is left out
// rather than failing the list, and scale is not filled in here.
std::vector<WindowsMonitor> MonitorsOf(IDesktopWallpaper& desktop) {
  std::vector<WindowsMonitor> monitors;
  UINT count = 0;
  if (FAILED(desktop.GetMonitorDevicePathCount(&count))) return monitors;
  for (UINT i = 0; i < count; ++i) {
    // A fresh holder each turn: put() overwrites the pointer without freeing an earlier string.
    ComString id;
    if (FAILED(desktop.GetMonitorDevicePathAt(i, id.put()))) continue;
    RECT rect{};
    // S_FALSE: a monitor Windows remembers that is not attached now.
    if (desktop.GetMonitorRECT(id.get(), &rect) != S_OK) continue;
    WindowsMonitor monitor{id.get(), ToPixelRect(rect)};
    if (!IsEmpty(monitor.rect)) monitors.push_back(std::move(monitor));
  }
  PrimaryFirst(monitors);
  return monitors;
}

std::vector<WindowsMonitor> WindowsMonitors() {
  // Must outlive both ways of listing and the ScaleAt loop, so that all of them use the same
  // physical coordinates.
  const PhysicalPixels physical;
  std::vector<WindowsMonitor> monitors;
  {
    const ComScope com;
    Com<IDesktopWallpaper> desktop;
    if (com.usable() && SystemDesktopWallpaper(desktop)) monitors = MonitorsOf(*desktop.get());
  }
  // Reached with an empty list when COM or the interface is unavailable, or when it names no
  // attached monitor.
  if (monitors.empty())
    EnumDisplayMonitors(nullptr, nullptr, AddDisplayMonitor, reinterpret_cast<LPARAM>(&monitors));
  for (WindowsMonitor& monitor : monitors) monitor.scale = ScaleAt(monitor.rect);
  return monitors;
}

// Sets the monitors one after another and stops at the first failure, so those before it keep
// their new picture. perMonitor becomes true only once all have been set.
WindowsDesktopResult SetMonitorWallpapersThrough(
    IDesktopWallpaper& desktop, const std::vector<WindowsMonitorPicture>& pictures) {
  WindowsDesktopResult result;
  if (pictures.empty()) {
    result.reason = "no picture for any monitor";
    return result;
  }
  const std::vector<WindowsMonitor> monitors = MonitorsOf(desktop);
  if (monitors.empty()) {
    result.reason = "IDesktopWallpaper lists no attached monitor";
    return result;
  }
  // The position first, so that each monitor shows its picture at once as it will stay.
  HRESULT hr = desktop.SetPosition(DWPOS_FILL);
  if (FAILED(hr)) {
    result.reason = Failed("IDesktopWallpaper::SetPosition", hr);
    return result;
  }
  for (const WindowsMonitor& monitor : monitors) {
    // Windows wants the full path.
    std::error_code ec;
    // A relative path is resolved against the process's current directory.
    const std::filesystem::path file =
        std::filesystem::absolute(PictureFor(pictures, monitor.rect).bmp, ec);
    if (FAILED(hr = desktop.SetWallpaper(monitor.id.c_str(), file.c_str()))) {
      result.reason = Failed("IDesktopWallpaper::SetWallpaper", hr);
      return result;
    }
  }
  result.ok = true;
  result.perMonitor = true;
  return result;
}

WindowsDesktopResult SetWindowsMonitorWallpapers(
    const std::vector<WindowsMonitorPicture>& pictures) {
  // Checked first because the fallback at the end takes front().
  if (pictures.empty()) return {false, false, "no picture for any monitor"};
  {
    const PhysicalPixels physical;
    const ComScope com;
    Com<IDesktopWallpaper> desktop;
    // The monitors are listed here only to choose the way. Once there is one, the result of the
    // per-monitor call is final, and its failure does not lead to the single-picture fallback.
    if (com.usable() && SystemDesktopWallpaper(desktop) && !MonitorsOf(*desktop.get()).empty())
      return SetMonitorWallpapersThrough(*desktop.get(), pictures);
  }
  return SetWindowsWallpaper(pictures.front().bmp);
}

std::vector<ShownWallpaper> ShownWallpapersOf(IDesktopWallpaper& desktop) {
  std::vector<ShownWallpaper> shown;
  for (WindowsMonitor& monitor : MonitorsOf(desktop)) {
    ComString picture;
    const bool read = SUCCEEDED(desktop.GetWallpaper(monitor.id.c_str(), picture.put()));
    // `monitor` is moved only after its ID has served the read. A failed read keeps the monitor
    // with an empty picture, which WallpaperStateOf does not count as Morvi's.
    shown.push_back({std::move(monitor), read ? picture.get() : L""});
  }
  return shown;
}

std::vector<ShownWallpaper> WindowsShownWallpapers() {
  {
    const PhysicalPixels physical;
    const ComScope com;
    Com<IDesktopWallpaper> desktop;
    if (com.usable() && SystemDesktopWallpaper(desktop)) {
      std::vector<ShownWallpaper> shown = ShownWallpapersOf(*desktop.get());
      // MonitorsOf leaves the scale unset, so it is added while physical pixels are still in
      // force.
      for (ShownWallpaper& each : shown) each.monitor.scale = ScaleAt(each.monitor.rect);
      if (!shown.empty()) return shown;
    }
  }
  std::vector<ShownWallpaper> shown;
  const std::filesystem::path picture = WindowsWallpaper();
  // The older call knows a single picture, so every monitor is reported as showing it.
  for (WindowsMonitor& monitor : WindowsMonitors()) shown.push_back({std::move(monitor), picture});
  return shown;
}

// Success means that the shell took the request, not that the program has already shown the file.
WindowsDesktopResult OpenWithAssociatedProgram(const std::filesystem::path& file) {
  WindowsDesktopResult result;
  const HINSTANCE started =
      ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
  // Values above 32 mean success; below, an error number.
  const auto code = reinterpret_cast<INT_PTR>(started);
  if (code <= 32) {
    result.reason = Failed("ShellExecuteW", static_cast<DWORD>(code));
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace morvi

#pragma once
// IDesktopWallpaper as Windows 8 and later answer it, for the per-monitor wallpaper, which Wine
// 8 lacks (no DesktopWallpaper class). It keeps the documented behaviour: every monitor
// Windows remembers is listed, one not attached now gives S_FALSE and no rectangle, an unknown
// ID E_INVALIDARG, a null out-pointer E_POINTER; strings come from CoTaskMemAlloc; a null
// monitor ID sets the picture on all monitors and reads back S_FALSE and "" when they differ;
// the position is one for all monitors. It lives on the stack: Release never deletes it.

#include <windows.h>
// After windows.h:
#include <shobjidl.h>

#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace morvi::test {

struct FakeMonitor {
  std::wstring id;
  RECT rect{};
  bool attached = true;
};

class FakeDesktopWallpaper final : public IDesktopWallpaper {
 public:
  explicit FakeDesktopWallpaper(std::vector<FakeMonitor> monitors)
      : monitors_(std::move(monitors)) {}

  // What was set: the picture of each monitor ID, the position, and the order of the calls.
  std::map<std::wstring, std::wstring> wallpapers;
  DESKTOP_WALLPAPER_POSITION position = DWPOS_CENTER;
  std::vector<std::wstring> calls;
  // The monitor whose SetWallpaper fails with E_FAIL, as when Explorer is not running.
  std::wstring failingMonitor;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDesktopWallpaper) {
      *object = static_cast<IDesktopWallpaper*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }

  HRESULT STDMETHODCALLTYPE SetWallpaper(LPCWSTR monitorID, LPCWSTR wallpaper) override {
    if (!wallpaper) return E_POINTER;
    calls.push_back(L"SetWallpaper");
    if (!monitorID) {
      for (const FakeMonitor& m : monitors_) wallpapers[m.id] = wallpaper;
      return S_OK;
    }
    if (!Find(monitorID)) return E_INVALIDARG;
    if (failingMonitor == monitorID) return E_FAIL;
    wallpapers[monitorID] = wallpaper;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetWallpaper(LPCWSTR monitorID, LPWSTR* wallpaper) override {
    if (!wallpaper) return E_POINTER;
    if (!monitorID) {
      std::wstring common;
      bool first = true;
      for (const FakeMonitor& m : monitors_) {
        const std::wstring shown = wallpapers.count(m.id) ? wallpapers.at(m.id) : L"";
        if (!first && shown != common)
          return Copy(L"", wallpaper) == S_OK ? S_FALSE : E_OUTOFMEMORY;
        common = shown;
        first = false;
      }
      return Copy(common, wallpaper);
    }
    if (!Find(monitorID)) return E_INVALIDARG;
    return Copy(wallpapers.count(monitorID) ? wallpapers.at(monitorID) : L"", wallpaper);
  }
  HRESULT STDMETHODCALLTYPE GetMonitorDevicePathAt(UINT monitorIndex, LPWSTR* monitorID) override {
    if (!monitorID) return E_POINTER;
    if (monitorIndex >= monitors_.size()) {
      *monitorID = nullptr;
      return E_INVALIDARG;
    }
    return Copy(monitors_[monitorIndex].id, monitorID);
  }
  HRESULT STDMETHODCALLTYPE GetMonitorDevicePathCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<UINT>(monitors_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMonitorRECT(LPCWSTR monitorID, RECT* displayRect) override {
    if (!displayRect) return E_POINTER;
    const FakeMonitor* monitor = monitorID ? Find(monitorID) : nullptr;
    if (!monitor) return E_INVALIDARG;
    if (!monitor->attached) {
      *displayRect = RECT{};
      return S_FALSE;
    }
    *displayRect = monitor->rect;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetBackgroundColor(COLORREF color) override {
    background_ = color;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBackgroundColor(COLORREF* color) override {
    if (!color) return E_POINTER;
    *color = background_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPosition(DESKTOP_WALLPAPER_POSITION p) override {
    calls.push_back(L"SetPosition");
    position = p;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPosition(DESKTOP_WALLPAPER_POSITION* p) override {
    if (!p) return E_POINTER;
    *p = position;
    return S_OK;
  }
  // The slide show is none of Morvi's business.
  HRESULT STDMETHODCALLTYPE SetSlideshow(IShellItemArray*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSlideshow(IShellItemArray**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSlideshowOptions(DESKTOP_SLIDESHOW_OPTIONS, UINT) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetSlideshowOptions(DESKTOP_SLIDESHOW_OPTIONS*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AdvanceSlideshow(LPCWSTR, DESKTOP_SLIDESHOW_DIRECTION) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetStatus(DESKTOP_SLIDESHOW_STATE* state) override {
    if (!state) return E_POINTER;
    *state = DESKTOP_SLIDESHOW_STATE{};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Enable(WINBOOL) override { return S_OK; }

 private:
  const FakeMonitor* Find(LPCWSTR id) const {
    for (const FakeMonitor& m : monitors_)
      if (m.id == id) return &m;
    return nullptr;
  }
  static HRESULT Copy(const std::wstring& text, LPWSTR* out) {
    *out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (!*out) return E_OUTOFMEMORY;
    std::wmemcpy(*out, text.c_str(), text.size() + 1);
    return S_OK;
  }

  std::vector<FakeMonitor> monitors_;
  COLORREF background_ = 0;
  ULONG references_ = 1;
};

}  // namespace morvi::test

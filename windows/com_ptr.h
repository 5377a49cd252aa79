#pragma once
// COM for the Windows layer: the apartment of the calling thread and the objects and strings
// COM hands out, each released when it goes out of scope.

#include <objbase.h>

namespace morvi {

// COM for the calling thread, for as long as the object lives.
class ComScope {
 public:
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  // S_FALSE and RPC_E_CHANGED_MODE: COM was there already, which serves as well.
  bool usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT hr_;
};

// One reference to a COM object.
template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T** put() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// A string COM allocated for the caller (CoTaskMemAlloc), such as a method's out-parameter.
class ComString {
 public:
  ComString() = default;
  ~ComString() { CoTaskMemFree(p_); }
  ComString(const ComString&) = delete;
  ComString& operator=(const ComString&) = delete;
  wchar_t** put() { return &p_; }
  const wchar_t* get() const { return p_ ? p_ : L""; }

 private:
  wchar_t* p_ = nullptr;
};

}  // namespace morvi

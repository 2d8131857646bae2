// Windows only: the COM pieces the Windows Imaging Component code shares: an
// interface holder, COM for the calling thread, the imaging factory, and a
// failure's text with its code.
#pragma once

#include <objbase.h>
#include <wincodec.h>

#include <cstdio>
#include <string>

namespace orbivane {

// Holds one COM interface and releases it.
template <typename T>
class Com {
public:
    Com() = default;
    ~Com() {
        if (p_) p_->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    T** out() { return &p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// COM for this thread, for as long as the work takes. A thread the host has
// already put in an apartment keeps it (the call then fails, and is not undone).
class ComScope {
public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT hr_;
};

inline std::string WicFailure(const char* what, HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(hr));
    return std::string(what) + " (" + code + ")";
}

inline HRESULT CreateWicFactory(Com<IWICImagingFactory>& factory) {
    return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                            reinterpret_cast<void**>(factory.out()));
}

}  // namespace orbivane

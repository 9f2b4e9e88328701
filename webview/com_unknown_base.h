// Reference counting and QueryInterface for the launcher's WebView2 callback objects.
#pragma once

#include <windows.h>
#include <unknwn.h> // IID_IUnknown; WIN32_LEAN_AND_MEAN keeps windows.h from pulling it in

// Implements IUnknown for a callback interface I with identifier *Iid: one interlocked count
// starting at 1; QueryInterface answers IUnknown and *Iid only; Release deletes at zero.
template <typename I, const IID* Iid>
class ComUnknownBase : public I {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, *Iid)) {
            *object = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&refCount_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG count = InterlockedDecrement(&refCount_);
        if (count == 0) {
            delete this;
        }
        return static_cast<ULONG>(count);
    }
    virtual ~ComUnknownBase() = default;

protected:
    ComUnknownBase() = default;

private:
    LONG refCount_ = 1;
};

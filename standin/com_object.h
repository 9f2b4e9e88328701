// IUnknown for the stand-in runtime's own objects. Each object implements the newest interface
// of its chain (I) and says which identifiers it answers; every older interface of the chain is
// answered with the same pointer, as the real runtime does. QueryInterface calls are recorded.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <string>

#include "standin/transcript.h"

template <typename I>
class StandInObject : public I {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            transcript_line(name_ + ".QueryInterface iid=" + iid_name(riid) + " object=null -> E_POINTER");
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || answers(riid)) {
            *object = static_cast<I*>(this);
            AddRef();
            transcript_line(name_ + ".QueryInterface iid=" + iid_name(riid) + " -> S_OK");
            return S_OK;
        }
        *object = nullptr;
        transcript_line(name_ + ".QueryInterface iid=" + iid_name(riid) + " -> E_NOINTERFACE");
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&refCount_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG count = InterlockedDecrement(&refCount_);
        if (count == 0) {
            transcript_line(name_ + " destroyed");
            delete this;
        } else if (count < 0) {
            transcript_line(name_ + " released below zero");
        }
        return static_cast<ULONG>(count);
    }
    virtual ~StandInObject() = default;
    StandInObject(const StandInObject&) = delete;
    StandInObject& operator=(const StandInObject&) = delete;

    const std::string& object_name() const { return name_; }

protected:
    explicit StandInObject(std::string name) : name_(std::move(name)) {}
    virtual bool answers(REFIID riid) const = 0;

    // Records a call of a method that only holds its slot.
    HRESULT not_implemented(const char* method) const {
        transcript_line(name_ + "." + method + " -> E_NOTIMPL");
        return E_NOTIMPL;
    }

private:
    std::string name_;
    LONG refCount_ = 1;
};

// One line for a method that only holds its slot.
#define STANDIN_PLACEHOLDER(method) \
    HRESULT STDMETHODCALLTYPE method() override { return not_implemented(#method); }

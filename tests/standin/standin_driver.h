// Drives the stand-in runtime the way the launcher does, from a test: loads the DLL, sets its
// environment variables, pumps messages until the runtime has called back, and records what the
// callbacks received.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "webview/webview2.h"  // before com_unknown_base.h, which needs IUnknown declared
#include "webview/com_unknown_base.h"

// Full Windows path of a DLL in the stand-in's build folder.
std::wstring standin_dll(const wchar_t* name);

// The stand-in's export, from WebView2Loader.dll loaded once.
CreateCoreWebView2EnvironmentWithOptionsFn standin_export();

// Pumps the thread's messages until done() or about 1000 rounds of 10 ms have passed.
bool pump_until(const std::function<bool()>& done);

// Pumps what is queued now and a few rounds more.
void pump_briefly();

// The transcript's lines.
std::vector<std::string> read_lines(const std::wstring& path);

// Index of the first line at or after from that contains text, or -1.
int find_line(const std::vector<std::string>& lines, const std::string& text, int from = 0);
int count_lines(const std::vector<std::string>& lines, const std::string& text);

// What a completion handler received; the handler writes here, so that its creator can release
// it right after the call, as the launcher does.
struct Completion {
    int invoked = 0;
    HRESULT code = S_OK;
    IUnknown* result = nullptr;  // one reference held, released by the test
};

// Callback objects as the launcher makes them, recording what they were given. A creation
// handler keeps one reference to the object it was handed.
template <typename Interface, const IID* Iid, typename Created>
class TestCreationHandler final : public ComUnknownBase<Interface, Iid> {
public:
    explicit TestCreationHandler(Completion& completion) : completion_(completion) {}
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, Created* result) override {
        ++completion_.invoked;
        completion_.code = errorCode;
        if (result != nullptr) {
            result->AddRef();
            completion_.result = result;
        }
        return errorCode;
    }

private:
    Completion& completion_;
};

using TestEnvHandler =
    TestCreationHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                        &IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                        ICoreWebView2Environment>;
using TestControllerHandler =
    TestCreationHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                        &IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                        ICoreWebView2Controller>;

class TestClearHandler final
    : public ComUnknownBase<ICoreWebView2ClearBrowsingDataCompletedHandler,
                           &IID_ICoreWebView2ClearBrowsingDataCompletedHandler> {
public:
    explicit TestClearHandler(Completion& completion) : completion_(completion) {}
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode) override;

private:
    Completion& completion_;
};

// A temp folder with the stand-in's variables pointing into it, and a hidden parent window
// (destroying a shown top-level window costs Wine about two seconds without a window manager).
class StandInRun {
public:
    explicit StandInRun(const std::string& fail = "", const std::string& scenario = "");
    ~StandInRun();
    StandInRun(const StandInRun&) = delete;
    StandInRun& operator=(const StandInRun&) = delete;

    std::vector<std::string> transcript() const { return read_lines(folder / L"transcript.txt"); }
    std::string out_file(const wchar_t* name) const;
    bool has_line(const std::string& text) const { return find_line(transcript(), text) >= 0; }

    // Environment creation through the export (the handler released right after the call), pumped
    // until the handler ran; returns the call's own result.
    HRESULT create_environment(Completion& completion);
    ICoreWebView2Environment* create_environment();  // null on any failure
    // Controller creation in parent, the same way.
    HRESULT create_controller(ICoreWebView2Environment* environment, Completion& completion);
    ICoreWebView2Controller* create_controller(ICoreWebView2Environment* environment);

    TempFolder folder;
    HWND parent = nullptr;
};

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

// Callback objects as the launcher makes them, recording what they were given.
class TestEnvHandler final
    : public ComUnknownBase<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                           &IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> {
public:
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* result) override;
    int invoked = 0;
    HRESULT code = S_OK;
    ICoreWebView2Environment* environment = nullptr;  // one reference held
};

class TestControllerHandler final
    : public ComUnknownBase<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                           &IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> {
public:
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller* result) override;
    int invoked = 0;
    HRESULT code = S_OK;
    ICoreWebView2Controller* controller = nullptr;  // one reference held
};

class TestClearHandler final
    : public ComUnknownBase<ICoreWebView2ClearBrowsingDataCompletedHandler,
                           &IID_ICoreWebView2ClearBrowsingDataCompletedHandler> {
public:
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode) override;
    int invoked = 0;
    HRESULT code = S_OK;
};

// A temp folder with the stand-in's variables pointing into it, and a parent window.
class StandInRun {
public:
    explicit StandInRun(const std::string& fail = "", const std::string& scenario = "");
    ~StandInRun();
    StandInRun(const StandInRun&) = delete;
    StandInRun& operator=(const StandInRun&) = delete;

    std::vector<std::string> transcript() const { return read_lines(folder / L"transcript.txt"); }
    std::string out_file(const wchar_t* name) const;
    bool has_line(const std::string& text) const { return find_line(transcript(), text) >= 0; }

    // Environment creation through the export, pumped until its handler ran; null on failure.
    ICoreWebView2Environment* create_environment(HRESULT* immediate = nullptr, TestEnvHandler** seen = nullptr);
    // Controller creation in parent, pumped until its handler ran; null on failure.
    ICoreWebView2Controller* create_controller(ICoreWebView2Environment* environment, HRESULT* immediate = nullptr);

    TempFolder folder;
    HWND parent = nullptr;
};

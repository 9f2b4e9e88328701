/*
 * Runs the runtime's asynchronous creation calls to their end on the test's own thread. A
 * StandInRun first puts its settings into the process environment, then passes a handler to the
 * environment or controller call and pumps messages until that handler has written to the caller's
 * Completion. The handlers hold the Completion by reference, so it must outlive them. What the
 * runtime did is then judged by searching the transcript lines in the run's folder.
 */
#include "standin_driver.h"

#include <fstream>
#include <sstream>

#include "app/module_export.h"
#include "app/text_convert.h"

std::wstring standin_dll(const wchar_t* name) {
    // The build folder is a Unix path; Wine maps the Unix root to drive Z:.
    std::wstring dir = L"Z:" + utf8_to_wide(STANDIN_DLL_DIR);
    for (wchar_t& ch : dir) {
        if (ch == L'/') ch = L'\\';
    }
    return dir + L"\\" + name;
}

CreateCoreWebView2EnvironmentWithOptionsFn standin_export() {
    // The static makes this a single attempt: the module stays loaded for the whole process, and a
    // failed load is not tried again.
    static HMODULE module = LoadLibraryW(standin_dll(L"WebView2Loader.dll").c_str());
    if (module == nullptr) {
        return nullptr;
    }
    return module_export<CreateCoreWebView2EnvironmentWithOptionsFn>(
        module, "CreateCoreWebView2EnvironmentWithOptions");
}

// The queue is emptied before each check, so done() sees the effect of callbacks that were just
// dispatched. The wait ends early when a message arrives, so a busy queue uses up the rounds in
// less than 10 seconds.
bool pump_until(const std::function<bool()>& done) {
    for (int round = 0; round < 1000; ++round) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) {
            return true;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return done();
}

void pump_briefly() {
    int rounds = 0;
    // The sixth check ends the loop, after at most five waits of 10 ms.
    pump_until([&rounds]() { return ++rounds > 5; });
}

std::vector<std::string> read_lines(const std::wstring& path) {
    std::vector<std::string> lines;
    std::istringstream in(read_file_or(path, ""));
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

int find_line(const std::vector<std::string>& lines, const std::string& text, int from) {
    // A negative start counts as 0, so the -1 of an earlier search can be passed on.
    for (int i = from < 0 ? 0 : from; i < static_cast<int>(lines.size()); ++i) {
        if (lines[static_cast<size_t>(i)].find(text) != std::string::npos) {
            return i;
        }
    }
    return -1;
}

int count_lines(const std::vector<std::string>& lines, const std::string& text) {
    int count = 0;
    for (const std::string& line : lines) {
        // A line counts once, however often it contains the text.
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

HRESULT TestClearHandler::Invoke(HRESULT errorCode) {
    ++completion_.invoked;
    completion_.code = errorCode;
    return S_OK;
}

StandInRun::StandInRun(const std::string& fail, const std::string& scenario) {
    SetEnvironmentVariableW(L"VARNHOLT_STANDIN_TRANSCRIPT", (folder / L"transcript.txt").c_str());
    SetEnvironmentVariableW(L"VARNHOLT_STANDIN_OUT", (folder / L"out").c_str());
    // A null value deletes the variable, so the fail points of an earlier run do not carry over
    // into this one.
    SetEnvironmentVariableW(L"VARNHOLT_STANDIN_FAIL", fail.empty() ? nullptr : utf8_to_wide(fail).c_str());
    if (scenario.empty()) {
        SetEnvironmentVariableW(L"VARNHOLT_STANDIN_SCENARIO", nullptr);
    } else {
        write_file(folder / L"scenario.txt", scenario);
        SetEnvironmentVariableW(L"VARNHOLT_STANDIN_SCENARIO", (folder / L"scenario.txt").c_str());
    }
    parent = CreateWindowExW(0, L"STATIC", L"stand-in test parent", WS_OVERLAPPEDWINDOW,
                             0, 0, 640, 480, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

StandInRun::~StandInRun() {
    if (parent != nullptr) {
        DestroyWindow(parent);
    }
    // The folder is a member and is destroyed only after this body, so it still exists while the
    // last messages are handled.
    pump_briefly();
}

std::string StandInRun::out_file(const wchar_t* name) const {
    return read_file_or(folder / (std::wstring(L"out\\") + name));
}

HRESULT StandInRun::create_environment(Completion& completion) {
    auto* handler = new TestEnvHandler(completion);
    const std::wstring userData = folder / L"webview2";
    const HRESULT hr = standin_export()(nullptr, userData.c_str(), nullptr, handler);
    // From here on only the runtime's own reference keeps the handler alive. If the call failed,
    // no callback is due and there is nothing to wait for.
    handler->Release();
    if (SUCCEEDED(hr)) {
        pump_until([&completion]() { return completion.invoked > 0; });
    }
    return hr;
}

ICoreWebView2Environment* StandInRun::create_environment() {
    Completion completion;
    create_environment(completion);
    // The caller takes over the reference that the handler added.
    return static_cast<ICoreWebView2Environment*>(completion.result);
}

HRESULT StandInRun::create_controller(ICoreWebView2Environment* environment, Completion& completion) {
    auto* handler = new TestControllerHandler(completion);
    const HRESULT hr = environment->CreateCoreWebView2Controller(parent, handler);
    handler->Release();
    if (SUCCEEDED(hr)) {
        pump_until([&completion]() { return completion.invoked > 0; });
    }
    return hr;
}

ICoreWebView2Controller* StandInRun::create_controller(ICoreWebView2Environment* environment) {
    Completion completion;
    create_controller(environment, completion);
    return static_cast<ICoreWebView2Controller*>(completion.result);
}

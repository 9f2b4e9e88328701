// The handler objects in-process: reference counting and QueryInterface, and the Invoke bodies
// that need no web view (environment completion, web messages, keys, clear completion).
#include <gtest/gtest.h>

#include <windows.h>

#include <future>
#include <string>

#include "app/app_state.h"
#include "app/file_util.h"
#include "app/shortcut_gate.h"
#include "support/temp_folder.h"
#include "webview/dialog_watch.h"
#include "webview/fakes.h"
#include "webview/clear_site_data.h"
#include "webview/environment.h"
#include "webview/handlers.h"

namespace {

// The exit code of a pending quit request of this thread, or -1 when there is none.
int take_quit_code() {
    MSG message{};
    // A quit request is kept on the thread until it is retrieved; removing it here keeps the quit
    // of one case from being counted for the next.
    if (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        return static_cast<int>(message.wParam);
    }
    return -1;
}

// Points the process-wide application state at a temporary folder for one test and resets it
// afterwards. That state outlives the fixture, so windows, flags or pointers left in it would
// reach the next test. Invoke runs on the test's own thread, and that thread's queue is where the
// quit requests are looked for.
class HostTest : public testing::Test {
protected:
    void SetUp() override {
        AppState& app = app_state();
        app.logLock.initialize();
        app.logPath = tmp / L"launcher.log";
        app.settingsPath = tmp / L"window.ini";
        // A quit left over on this thread would otherwise be taken for the result of this test.
        take_quit_code();
    }
    void TearDown() override {
        AppState& app = app_state();
        take_quit_code();
        // The handle leaves the state before the window is destroyed, so the state does not name a
        // dead window in between.
        if (HWND splash = app.splashWindow.exchange(nullptr)) {
            DestroyWindow(splash);
        }
        if (app.mainWindow != nullptr) {
            // DestroyWindow works only on the thread that created the window, so windows put into
            // the state must come from the test's thread.
            DestroyWindow(app.mainWindow);
            app.mainWindow = nullptr;
        }
        // The pointer is just dropped, without a Release: the fakes are locals of the test body
        // and no longer exist when TearDown runs.
        app.environment = nullptr;
        app.clearInProgress = false;
        app.muted = false;
        app.logPath.clear();
        app.logLock.destroy();
    }
    // The fallback is an empty string, so a comparison with "" also holds when no log file was
    // created.
    std::string log() { return read_file_or(app_state().logPath, ""); }
    // An invisible popup of the system's STATIC class: it can own a message box or serve as a
    // parent, and no window class has to be registered for it. The caller owns it, or hands it to
    // the state for TearDown to destroy.
    static HWND make_window() {
        return CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    }
    TempFolder tmp;
};

// ---- reference counting and QueryInterface, for each of the six classes

template <typename H>
struct HandlerMaker;
// The primary template has no definition, so a handler type added to the list without a maker does
// not compile. Makers are needed because two of the six types are constructed with arguments.
template <>
struct HandlerMaker<EnvCompletedHandler> {
    static EnvCompletedHandler* make() { return new EnvCompletedHandler(); }
};
template <>
struct HandlerMaker<ControllerCompletedHandler> {
    static ControllerCompletedHandler* make() { return new ControllerCompletedHandler(); }
};
template <>
struct HandlerMaker<WebResourceHandler> {
    static WebResourceHandler* make() { return new WebResourceHandler("play.varnholt.example"); }
};
template <>
struct HandlerMaker<WebMessageHandler> {
    static WebMessageHandler* make() { return new WebMessageHandler(); }
};
template <>
struct HandlerMaker<AcceleratorHandler> {
    static AcceleratorHandler* make() { return new AcceleratorHandler(); }
};
template <>
struct HandlerMaker<ClearBrowsingDataCompletedHandler> {
    static ClearBrowsingDataCompletedHandler* make() { return new ClearBrowsingDataCompletedHandler(true); }
};

template <typename H>
class HandlerUnknownTest : public testing::Test {};
using HandlerTypes = testing::Types<EnvCompletedHandler, ControllerCompletedHandler, WebResourceHandler,
                                    WebMessageHandler, AcceleratorHandler, ClearBrowsingDataCompletedHandler>;
TYPED_TEST_SUITE(HandlerUnknownTest, HandlerTypes);

// Declared but not defined for the general case: a type without a specialization fails to link
// instead of being tested against a wrong id.
template <typename H>
const IID& own_iid();
template <> const IID& own_iid<EnvCompletedHandler>() { return IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler; }
template <> const IID& own_iid<ControllerCompletedHandler>() { return IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler; }
template <> const IID& own_iid<WebResourceHandler>() { return IID_ICoreWebView2WebResourceRequestedEventHandler; }
template <> const IID& own_iid<WebMessageHandler>() { return IID_ICoreWebView2WebMessageReceivedEventHandler; }
template <> const IID& own_iid<AcceleratorHandler>() { return IID_ICoreWebView2AcceleratorKeyPressedEventHandler; }
template <> const IID& own_iid<ClearBrowsingDataCompletedHandler>() { return IID_ICoreWebView2ClearBrowsingDataCompletedHandler; }

// Follows the count of a new handler, which starts at one, through a null out-pointer, refused ids
// and granted ids. After the first two, AddRef and Release serve as a probe: together they report
// the count, 2 and then 1, and leave it as it was.
TYPED_TEST(HandlerUnknownTest, AnswersOnlyIUnknownAndItsOwnInterface) {
    TypeParam* handler = HandlerMaker<TypeParam>::make();

    EXPECT_EQ(handler->QueryInterface(own_iid<TypeParam>(), nullptr), E_POINTER);
    EXPECT_EQ(handler->AddRef(), 2u) << "a null out-pointer must leave the count alone";
    EXPECT_EQ(handler->Release(), 1u);

    // The id for clearing is foreign to five of the types but is the sixth one's own, so for that
    // type the web message handler's id takes its place. Comparing addresses is enough, as own_iid
    // returns a reference to the same global object.
    const IID* unrelated[] = {&IID_ICoreWebView2, &IID_ICoreWebView2Controller, &IID_IAgileObject,
                              &IID_IMarshal, &IID_ICoreWebView2ClearBrowsingDataCompletedHandler ==
                                                     &own_iid<TypeParam>()
                                                 ? &IID_ICoreWebView2WebMessageReceivedEventHandler
                                                 : &IID_ICoreWebView2ClearBrowsingDataCompletedHandler};
    for (const IID* iid : unrelated) {
        // A non-null start value shows that a refusal really writes null instead of leaving the
        // out-pointer alone.
        void* out = reinterpret_cast<void*>(0x1234);
        EXPECT_EQ(handler->QueryInterface(*iid, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(handler->AddRef(), 2u) << "a refused interface must leave the count alone";
    EXPECT_EQ(handler->Release(), 1u);

    for (const IID* iid : {&IID_IUnknown, &own_iid<TypeParam>()}) {
        void* out = nullptr;
        // Both ids must give the same IUnknown address, and each success adds one reference: the
        // count goes from 1 to 2, and the Release below brings it back to 1.
        ASSERT_EQ(handler->QueryInterface(*iid, &out), S_OK);
        EXPECT_EQ(out, static_cast<void*>(static_cast<IUnknown*>(handler)));
        EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 1u);
    }
    // This gives up the last reference, so handler must not be used after it.
    EXPECT_EQ(handler->Release(), 0u);
}

// ---- EnvCompletedHandler

TEST_F(HostTest, EnvironmentReadyAsksForTheControllerAndFreesItsHandlerOnce) {
    AppState& app = app_state();
    app.mainWindow = make_window();
    // In the second round the controller request itself fails. Invoke still returns S_OK, keeps
    // the environment and frees its controller handler; what differs is the quit with code 1, as
    // no controller will arrive.
    for (HRESULT createResult : {S_OK, E_ACCESSDENIED}) {
        FakeEnvironment environment;
        environment.createResult = createResult;
        EnvCompletedHandler* handler = new EnvCompletedHandler();
        EXPECT_EQ(handler->Invoke(S_OK, &environment), S_OK);
        handler->Release();

        EXPECT_EQ(app.environment, &environment);
        EXPECT_EQ(environment.refs, 2) << "one reference kept in the application state";
        EXPECT_EQ(environment.createCalls, 1);
        EXPECT_EQ(environment.parent, app.mainWindow);
        EXPECT_EQ(environment.handlerRefsAtCall, 1) << "the creator holds exactly one reference";
        ASSERT_NE(environment.kept, nullptr);
        // Traced through: the count is 1 at the call, 2 with the fake's AddRef, 1 after the
        // creator's Release, and 0 here. A creator that forgot its Release would leave 1.
        EXPECT_EQ(environment.kept->Release(), 0u) << "the creator released its reference once";
        EXPECT_EQ(take_quit_code(), createResult == S_OK ? -1 : 1);
        EXPECT_FALSE(dialog_open());
        // The fake ends with this round, so the state must not go on pointing at it.
        app.environment = nullptr;
    }
    EXPECT_EQ(log(), "") << "neither path writes a log line";
}

// The third row reports success but brings no environment, and that has to be treated as a failure
// too, shown with the code 0x00000000. Every row answers No, and each must still quit with 1.
TEST_F(HostTest, EnvironmentFailureShowsTheStartErrorOwnedBySplashElseMainWindow) {
    struct Case {
        HRESULT errorCode;
        bool splash;
        bool nullEnvironment;
        UINT answer;
        const wchar_t* code;
    } cases[] = {
        {static_cast<HRESULT>(0x80070002), true, false, IDNO, L"0x80070002"},
        {static_cast<HRESULT>(0x8007139F), false, false, IDNO, L"0x8007139F"},
        {S_OK, true, true, IDNO, L"0x00000000"},
    };
    AppState& app = app_state();
    app.mainWindow = make_window();
    for (const Case& c : cases) {
        app.splashWindow = c.splash ? make_window() : nullptr;
        FakeEnvironment environment;
        // The watcher has to be started first: the message box keeps this thread inside Invoke
        // until somebody answers it.
        auto seen = std::async(std::launch::async, [&] { return answer_dialog(c.answer); });
        EnvCompletedHandler* handler = new EnvCompletedHandler();
        // The incoming code is also the result, so the row with the null environment returns S_OK
        // although it shows the error.
        EXPECT_EQ(handler->Invoke(c.errorCode, c.nullEnvironment ? nullptr : &environment), c.errorCode);
        EXPECT_EQ(handler->Release(), 0u);
        const DialogSeen dialog = seen.get();
        ASSERT_TRUE(dialog.found);
        EXPECT_EQ(dialog.text, std::wstring(L"Could not start Microsoft Edge WebView2 Runtime (") + c.code +
                                   L").\n\nOpen the official WebView2 download page?\n"
                                   L"(Windows 10/11: Evergreen Installer \u00B7 Windows 7/8.1: WebView2 v109)");
        EXPECT_EQ(dialog.owner, c.splash ? app.splashWindow.load() : app.mainWindow);
        // LoadIconW hands out shared handles for the system icons, so equal handles mean the same
        // icon. This works because the box belongs to this process.
        EXPECT_EQ(dialog.icon, LoadIconW(nullptr, IDI_WARNING));
        EXPECT_EQ(dialog.buttons.size(), 2u);
        EXPECT_EQ(take_quit_code(), 1);
        EXPECT_EQ(environment.createCalls, 0);
        EXPECT_EQ(environment.refs, 1);
        EXPECT_EQ(app.environment, nullptr);
        // Each row picks its own owner, so the splash window of this one must be gone before the
        // next begins.
        if (app.splashWindow != nullptr) {
            DestroyWindow(app.splashWindow);
            app.splashWindow = nullptr;
        }
    }
    EXPECT_EQ(log(), "");
}

// ---- WebMessageHandler

TEST_F(HostTest, StringMessagesBecomeJsLinesAndOthersAreDropped) {
    WebMessageHandler* handler = new WebMessageHandler();
    FakeWebMessageArgs text;
    text.text = L"window-error msg=boom src=x.js:1:2\n    at f (x.js:1:2)\r\n\u00e9";
    FakeWebMessageArgs json;
    json.asString = false;
    FakeWebMessageArgs nullText;
    nullText.nullString = true;
    // Three ways to have no text: the string getter fails, there are no arguments at all, or the
    // getter succeeds with a null string. Each returns S_OK and leaves the log empty.
    EXPECT_EQ(handler->Invoke(nullptr, &json), S_OK);
    EXPECT_EQ(handler->Invoke(nullptr, nullptr), S_OK);
    EXPECT_EQ(handler->Invoke(nullptr, &nullText), S_OK);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(handler->Invoke(nullptr, &text), S_OK);
    handler->Release();
    const std::string written = log();
    // substr throws when its start lies past the end, so the length is asserted first. The 15
    // characters skipped are whatever the log puts before the message, and they are not checked
    // here.
    ASSERT_GE(written.size(), 15u);
    // Line breaks inside the message reach the log unchanged, both the lone \n and the \r\n, and
    // U+00E9 becomes the two UTF-8 bytes C3 A9. The final \r\n is added by the log.
    EXPECT_EQ(written.substr(15),
              "js: window-error msg=boom src=x.js:1:2\n    at f (x.js:1:2)\r\n\xc3\xa9\r\n");
}

// A C++ exception must not leave a COM callback, so each Invoke turns it into a result:
// std::bad_alloc gives E_OUTOFMEMORY, and the std::runtime_error of the fake environment gives
// E_UNEXPECTED.
TEST_F(HostTest, ExceptionsInCallbacksBecomeFailureResults) {
    AppState& app = app_state();
    app.mainWindow = make_window();
    FakeEnvironment environment;
    environment.throwOnCreate = true;
    EnvCompletedHandler* ready = new EnvCompletedHandler();
    EXPECT_EQ(ready->Invoke(S_OK, &environment), E_UNEXPECTED);
    ready->Release();
    EXPECT_EQ(take_quit_code(), 1) << "the controller can never come";
    EXPECT_EQ(environment.refs, 2) << "the reference kept in the application state";
    ASSERT_NE(environment.kept, nullptr);
    EXPECT_EQ(environment.kept->Release(), 0u)
        << "the creator's reference to the controller handler went with the exception";
    app.environment = nullptr;

    WebMessageHandler* messages = new WebMessageHandler();
    FakeWebMessageArgs message;
    message.throws = true;
    EXPECT_EQ(messages->Invoke(nullptr, &message), E_OUTOFMEMORY);
    messages->Release();

    AcceleratorHandler* keys = new AcceleratorHandler();
    FakeKeyArgs key;
    key.virtualKey = VK_F11;
    // put_Handled runs this hook, so the exception starts in the middle of the handler's work and
    // not at its entry.
    key.onHandled = [] { throw std::bad_alloc(); };
    EXPECT_EQ(keys->Invoke(nullptr, &key), E_OUTOFMEMORY);
    keys->Release();
    // The quit of the first part was already taken above, so -1 shows that a failing message or
    // key does not end the program.
    EXPECT_EQ(take_quit_code(), -1);
    EXPECT_FALSE(dialog_open());
    EXPECT_EQ(log(), "");
}

// ---- AcceleratorHandler

void set_modifiers(bool alt, bool ctrl, bool shift) {
    // SetKeyboardState replaces the calling thread's whole key table, the one GetKeyState reads,
    // with 0x80 as the bit for a key held down. Every key not set here counts as up, and the
    // handler must be invoked on this same thread to see it.
    BYTE keys[256] = {};
    keys[VK_MENU] = alt ? 0x80 : 0;
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
}

TEST_F(HostTest, ShortcutKeysAreMarkedHandledBeforeTheirAction) {
    // Rows give the event, the key and the modifiers, then whether the launcher takes the key and
    // whether mute flips. F11 is taken with or without modifiers, Enter needs Alt, and R needs
    // Ctrl with Shift. Ctrl+M also works with Shift but not with Alt, and the key-up rows expect
    // nothing.
    struct Case {
        COREWEBVIEW2_KEY_EVENT_KIND kind;
        UINT key;
        bool alt, ctrl, shift;
        bool handled;
        bool toggledMute;
    } cases[] = {
        {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F11, false, false, false, true, false},
        {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F11, true, true, true, true, false},
        {COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, VK_RETURN, true, false, false, true, false},
        {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_RETURN, false, false, false, false, false},
        {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 'M', false, true, false, true, true},
        {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 'M', false, true, true, true, true},
        {COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, 'M', true, true, false, false, false},
        {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 'M', false, false, false, false, false},
        {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 'R', false, true, false, false, false},
        {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 'R', false, true, true, true, false},
        {COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP, VK_F11, false, false, false, false, false},
        {COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP, VK_RETURN, true, false, false, false, false},
        {COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP, 'M', false, true, false, false, false},
        {COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP, 'R', false, true, true, false, false},
    };
    AppState& app = app_state();
    AcceleratorHandler* handler = new AcceleratorHandler();

    // Before the main window is shown the key is still the launcher's, but it changes nothing.
    set_modifiers(false, true, false);
    app.muted = false;
    FakeKeyArgs early;
    early.kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
    early.virtualKey = 'M';
    EXPECT_EQ(handler->Invoke(nullptr, &early), S_OK);
    EXPECT_EQ(early.handled, TRUE);
    EXPECT_FALSE(app.muted);
    // As at the hand-over.
    shortcut_gate().open();

    int index = 0;
    for (const Case& c : cases) {
        set_modifiers(c.alt, c.ctrl, c.shift);
        // Mute is a toggle, so each row starts from false; otherwise the second Ctrl+M row would
        // switch it off again and fail.
        app.muted = false;
        FakeKeyArgs args;
        args.kind = c.kind;
        args.virtualKey = c.key;
        // Starts as true, so a handled row passes only if the hook really ran and found the flag
        // still false.
        bool mutedWhenHandled = true;
        args.onHandled = [&] { mutedWhenHandled = app.muted; };
        EXPECT_EQ(handler->Invoke(nullptr, &args), S_OK);
        EXPECT_EQ(args.handledCalls, c.handled ? 1 : 0) << "case " << index;
        EXPECT_EQ(args.handled, c.handled ? TRUE : FALSE) << "case " << index;
        EXPECT_EQ(app.muted, c.toggledMute) << "case " << index;
        if (c.handled) {
            EXPECT_FALSE(mutedWhenHandled) << "case " << index << ": Handled came after the action";
        }
        ++index;
    }
    // Ctrl+M is a working shortcut by now, and the fake writes the kind and the key even when a
    // getter fails. Only a check of both results keeps the handler from acting here.
    set_modifiers(false, true, false);
    FakeKeyArgs failing;
    failing.virtualKey = 'M';
    failing.kindResult = E_FAIL;
    EXPECT_EQ(handler->Invoke(nullptr, &failing), S_OK);
    failing.kindResult = S_OK;
    failing.keyResult = E_FAIL;
    EXPECT_EQ(handler->Invoke(nullptr, &failing), S_OK);
    EXPECT_EQ(failing.handledCalls, 0);
    EXPECT_FALSE(app.muted);
    EXPECT_EQ(handler->Invoke(nullptr, nullptr), S_OK);
    // The key table belongs to the thread and would leave Ctrl down for the tests that follow.
    set_modifiers(false, false, false);
    handler->Release();
}

// ---- clearing

TEST_F(HostTest, ClearCompletionClearsTheFlagAndLogsTheResult) {
    AppState& app = app_state();
    for (bool resetAll : {true, false}) {
        app.clearInProgress = true;
        auto* handler = new ClearBrowsingDataCompletedHandler(resetAll);
        // A failed clearing also returns S_OK and ends the request: a flag left set would make
        // clear_site_data ignore every later one.
        EXPECT_EQ(handler->Invoke(resetAll ? S_OK : static_cast<HRESULT>(0x80004005)), S_OK);
        handler->Release();
        EXPECT_FALSE(app.clearInProgress);
    }
    const std::string written = log();
    EXPECT_NE(written.find("browser: ClearBrowsingData done reset_all=1 hr=0\r\n"), std::string::npos);
    // The result is logged as a signed decimal number: 0x80004005 is 2147500037, less 2^32 gives
    // -2147467259.
    EXPECT_NE(written.find("browser: ClearBrowsingData done reset_all=0 hr=-2147467259\r\n"),
              std::string::npos);
}

TEST_F(HostTest, ClearRequestsAskFirstAndAreIgnoredWhileOneIsOutstanding) {
    AppState& app = app_state();
    app.mainWindow = make_window();
    struct Case {
        bool resetAll;
        UINT answer;
        const wchar_t* text;
        const wchar_t* icon;
    } cases[] = {
        {true, IDNO,
         L"Reset ALL browser site data (cached assets, saved login, options, and hotbars) and reload?",
         IDI_WARNING},
        {false, IDNO,
         L"Clear downloaded game assets and browser cache, then reload?\n\n"
         L"(Your saved login info and game options will be kept.)",
         IDI_QUESTION},
        {true, IDYES,
         L"Reset ALL browser site data (cached assets, saved login, options, and hotbars) and reload?",
         IDI_WARNING},
        {false, IDYES,
         L"Clear downloaded game assets and browser cache, then reload?\n\n"
         L"(Your saved login info and game options will be kept.)",
         IDI_QUESTION},
    };
    for (const Case& c : cases) {
        // The lambda refers to c of this round, which is still there because seen.get() waits for
        // the thread before the round ends.
        auto seen = std::async(std::launch::async, [&] { return answer_dialog(c.answer); });
        clear_site_data(app.mainWindow, c.resetAll);
        const DialogSeen dialog = seen.get();
        ASSERT_TRUE(dialog.found);
        EXPECT_EQ(dialog.text, c.text);
        EXPECT_EQ(dialog.owner, app.mainWindow);
        // Without this check, a missing icon and a failed LoadIconW would compare equal as two
        // null handles.
        EXPECT_NE(dialog.icon, nullptr);
        EXPECT_EQ(dialog.icon, LoadIconW(nullptr, c.icon));
        EXPECT_EQ(dialog.buttons.size(), 2u);
        EXPECT_FALSE(app.clearInProgress) << "no web view: nothing outstanding";
    }
    // Only the two confirmed requests log, in order; without a web view nothing more happens.
    std::string written = log();
    const size_t first = written.find("browser: clear_cache reset_all=1\r\n");
    const size_t second = written.find("browser: clear_cache reset_all=0\r\n");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_EQ(written.find("ClearBrowsingData done"), std::string::npos);

    // Set by hand, since without a web view a confirmed request does not stay outstanding.
    app.clearInProgress = true;
    // One watcher covers both calls below. Its expected outcome is the timeout, so 1.5 seconds
    // replace the default of ten, and get() waits for the whole of it.
    auto seen = std::async(std::launch::async, [] { return answer_dialog(IDNO, 1500); });
    clear_site_data(app.mainWindow, true);
    clear_site_data(app.mainWindow, false);
    EXPECT_FALSE(seen.get().found) << "a request while one is outstanding shows nothing";
    EXPECT_TRUE(app.clearInProgress);
    // The log is the same as before, so ignored requests do not leave a line either.
    EXPECT_EQ(log(), written);
}

// ---- the loader search, when there is no loader anywhere

TEST_F(HostTest, NoLoaderShowsTheErrorAndQuitsWithOne) {
    // This holds only while the search finds no WebView2Loader.dll; a copy within its reach would
    // make the test fail.
    AppState& app = app_state();
    app.splashWindow = make_window();
    // This changes the environment of the test process itself, so the read at the end sees
    // whatever start_webview_environment left in the variable.
    SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"--inherited");
    auto seen = std::async(std::launch::async, [] { return answer_dialog(IDOK); });
    start_webview_environment();
    const DialogSeen dialog = seen.get();
    ASSERT_TRUE(dialog.found);
    EXPECT_EQ(dialog.text, L"Could not load WebView2Loader.dll.");
    EXPECT_EQ(dialog.owner, app.splashWindow);
    EXPECT_EQ(dialog.icon, LoadIconW(nullptr, IDI_ERROR));
    EXPECT_EQ(dialog.buttons.size(), 1u);
    EXPECT_EQ(take_quit_code(), 1);
    // A failed search must leave neither a module handle nor a function pointer behind in the
    // state.
    EXPECT_EQ(app.loaderModule, nullptr);
    EXPECT_EQ(app.createEnvironment, nullptr);
    wchar_t value[64] = {};
    GetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", value, 64);
    EXPECT_STREQ(value, L"--inherited") << "nothing is set before a loader is found";
    EXPECT_EQ(log(), "");
}

} // namespace

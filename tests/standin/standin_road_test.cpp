// The stand-in runtime driven as the launcher drives it: environment, controller, web view,
// settings, filter and handlers, navigation, then the scenario's requests, messages and keys.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include "app/text_convert.h"
#include "standin_driver.h"

namespace {

// The colour the child window paints at (x, y), read through WM_PRINTCLIENT.
COLORREF pixel_of(HWND view, int x, int y) {
    // The bitmap is made from the screen DC because a fresh memory DC holds a 1x1 monochrome
    // bitmap, and a bitmap made from that would lose the colours. Its size limits what can be
    // read: x must stay below 800 and y below 600, or GetPixel returns CLR_INVALID.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 600);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // SendMessageW returns after the window procedure has painted, so the pixel can be read at
    // once, with no message pump and no need for the window to be on screen.
    SendMessageW(view, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    const COLORREF colour = GetPixel(memory, x, y);
    // A bitmap that is still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return colour;
}

// Answers by the ending of the URI: the index page comes from memory, a.png from a file stream,
// and other URIs are recorded but left without a response. The test reads uris afterwards to see
// which requests got through the filter, and in what order.
class TestResourceHandler final
    : public ComUnknownBase<ICoreWebView2WebResourceRequestedEventHandler,
                           &IID_ICoreWebView2WebResourceRequestedEventHandler> {
public:
    // The environment pointer is kept without AddRef, so the environment must outlive the last
    // Invoke. The test releases it after Close.
    TestResourceHandler(ICoreWebView2Environment* environment, std::wstring filePath)
        : environment(environment), filePath(std::move(filePath)) {}
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) override {
        ICoreWebView2WebResourceRequest* request = nullptr;
        if (FAILED(args->get_Request(&request)) || request == nullptr) {
            return S_OK;
        }
        LPWSTR uri = nullptr;
        request->get_Uri(&uri);
        request->Release();
        // A null URI becomes an empty string. It is still recorded, then matches neither ending
        // and stays unanswered.
        const std::wstring text = uri != nullptr ? uri : L"";
        CoTaskMemFree(uri);
        uris.push_back(wide_to_utf8(text));
        IStream* stream = nullptr;
        if (text.ends_with(L"/index.html")) {
            static const char page[] = "<html>stand-in page</html>";
            // The final NUL of the array is left out, so the body is 26 bytes, the number the
            // transcript and request-001.txt are checked for.
            stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(page), sizeof(page) - 1);
        } else if (text.ends_with(L"/a.png")) {
            // If the file cannot be opened, stream stays null and the response is still created,
            // with status 200 and no content.
            SHCreateStreamOnFileEx(filePath.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, FILE_ATTRIBUTE_NORMAL,
                                   FALSE, nullptr, &stream);
        } else {
            return S_OK;
        }
        ICoreWebView2WebResourceResponse* response = nullptr;
        const wchar_t* headers = text.ends_with(L".png") ? L"Content-Type: image/png\r\nCache-Control: no-store"
                                                         : L"Content-Type: text/html";
        if (SUCCEEDED(environment->CreateWebResourceResponse(stream, 200, L"OK", headers, &response)) &&
            response != nullptr) {
            args->put_Response(response);
            // By the COM rules whoever keeps the response or the stream takes its own reference,
            // so the local ones are dropped here and below.
            response->Release();
        }
        if (stream != nullptr) {
            stream->Release();
        }
        return S_OK;
    }
    ICoreWebView2Environment* environment;
    std::wstring filePath;
    std::vector<std::string> uris;
};

// Records one entry per message: a string message as "string:" plus its text, and one that
// TryGetWebMessageAsString refuses, such as the JSON object in the scenario, as "failed".
class TestMessageHandler final
    : public ComUnknownBase<ICoreWebView2WebMessageReceivedEventHandler,
                           &IID_ICoreWebView2WebMessageReceivedEventHandler> {
public:
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) override {
        // Starts as null so that the CoTaskMemFree below does nothing when the call fails without
        // setting it.
        LPWSTR text = nullptr;
        const HRESULT hr = args->TryGetWebMessageAsString(&text);
        results.push_back(SUCCEEDED(hr) && text != nullptr ? "string:" + wide_to_utf8(text) : "failed");
        CoTaskMemFree(text);
        return S_OK;
    }
    std::vector<std::string> results;
};

// Records each key as kind/virtual key, with "/ctrl" added when Ctrl is down, and marks only the
// key-down of M as handled. Its key-up and Alt+Enter therefore go on to the page, which the test
// counts in the transcript.
class TestKeyHandler final
    : public ComUnknownBase<ICoreWebView2AcceleratorKeyPressedEventHandler,
                           &IID_ICoreWebView2AcceleratorKeyPressedEventHandler> {
public:
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) override {
        COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
        UINT vk = 0;
        args->get_KeyEventKind(&kind);
        args->get_VirtualKey(&vk);
        // The event arguments are not asked for modifiers. Ctrl is read from the calling thread's
        // key state, where the high bit means down, so the scenario's "keys ctrl" has to show up
        // there before the key is raised.
        const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        seen.push_back(std::to_string(kind) + "/" + std::to_string(vk) + (ctrl ? "/ctrl" : ""));
        if (vk == 'M' && kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN) {
            args->put_Handled(TRUE);
        }
        return S_OK;
    }
    std::vector<std::string> seen;
};

// The doubled backslash in the message-string line puts the two characters \n into the scenario,
// which the handler is expected to receive as a real line feed. "keys none" comes before the last
// key so that RETURN is seen without Ctrl.
const char kScenario[] =
    "# requests, messages and keys after the first navigation\n"
    "request http://play.example/img/a.png\n"
    "request http://elsewhere.example/x.js\n"
    "message-string line one\\nline two\n"
    "message-json {\"a\":1}\n"
    "keys ctrl\n"
    "key down M\n"
    "key up M\n"
    "keys none\n"
    "delay 20\n"
    "key sysdown RETURN\n";

// Goes through setup in the launcher's order, lets the scenario play out, then checks the same run
// from several sides: what the handlers recorded, the files written, the order of the transcript,
// the child window, and finally who freed what.
TEST(StandInRoad, SetupNavigationAndScenarioAsTheLauncherDrivesThem) {
    StandInRun run("", kScenario);
    std::string png(200000, '\0');
    // As 7 is odd, each run of 256 bytes holds every byte value once. A body cut at a NUL or with
    // its line ends translated would not compare equal later.
    for (size_t i = 0; i < png.size(); ++i) png[i] = static_cast<char>(i * 7);
    write_file(run.folder / L"a.png", png);

    ICoreWebView2Environment* environment = run.create_environment();
    ASSERT_NE(environment, nullptr);
    ICoreWebView2Controller* controller = run.create_controller(environment);
    ASSERT_NE(controller, nullptr);

    ICoreWebView2Controller2* controller2 = nullptr;
    ASSERT_EQ(controller->QueryInterface(IID_ICoreWebView2Controller2, reinterpret_cast<void**>(&controller2)), S_OK);
    // The fields go alpha, red, green, blue, so this is opaque RGB(11, 16, 24), the colour
    // expected before the first navigation.
    controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, 11, 16, 24});
    controller2->Release();

    ICoreWebView2* webview = nullptr;
    ASSERT_EQ(controller->get_CoreWebView2(&webview), S_OK);
    ASSERT_NE(webview, nullptr);
    ICoreWebView2Settings* settings = nullptr;
    ASSERT_EQ(webview->get_Settings(&settings), S_OK);
    settings->put_IsScriptEnabled(TRUE);
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    ICoreWebView2Settings3* settings3 = nullptr;
    ASSERT_EQ(settings->QueryInterface(IID_ICoreWebView2Settings3, reinterpret_cast<void**>(&settings3)), S_OK);
    settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    settings3->Release();
    settings->Release();

    // The filter and the handlers are in place before Navigate, because the page's own request is
    // raised through them. The pattern covers index.html and img/a.png but not elsewhere.example.
    webview->AddWebResourceRequestedFilter(L"http://play.example/*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    // Each add_ call overwrites the same token. That is enough here, since no handler is removed
    // by token.
    EventRegistrationToken token{};
    // The test keeps its own reference to the three handlers until their Release calls near the
    // end, because it reads their recorded lists in between.
    auto* resources = new TestResourceHandler(environment, run.folder / L"a.png");
    auto* messages = new TestMessageHandler();
    auto* keys = new TestKeyHandler();
    EXPECT_EQ(webview->add_WebResourceRequested(resources, &token), S_OK);
    EXPECT_EQ(webview->add_WebMessageReceived(messages, &token), S_OK);
    // The text is 15 characters: 13 of script and a line feed on each side. The transcript must
    // report that count, and script-001.js must keep both line feeds.
    EXPECT_EQ(webview->AddScriptToExecuteOnDocumentCreated(L"\nwindow.x = 1;\n", nullptr), S_OK);
    EXPECT_EQ(controller->add_AcceleratorKeyPressed(keys, &token), S_OK);
    // The bounds are 400 by 300, so (399, 299) in the checks below is the last pixel inside them.
    // A child window left smaller would fail there.
    controller->put_Bounds(RECT{10, 40, 410, 340});
    controller->put_IsVisible(TRUE);
    HWND view = FindWindowExW(run.parent, nullptr, L"VarnholtStandInWebView", nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(pixel_of(view, 399, 299), RGB(11, 16, 24));  // the background until the first page
    ASSERT_EQ(webview->Navigate(L"http://play.example/index.html"), S_OK);
    EXPECT_EQ(pixel_of(view, 399, 299), RGB(32, 160, 96));  // the stand-in's own fill

    // The scenario runs from the message loop, so the files and lists below are complete only
    // after its last transcript line has appeared.
    ASSERT_TRUE(pump_until([&run]() { return run.has_line("scenario done"); }));

    // The navigation's own request first, then the scenario's; the foreign host is not filtered.
    EXPECT_EQ(resources->uris,
              (std::vector<std::string>{"http://play.example/index.html", "http://play.example/img/a.png"}));
    EXPECT_EQ(run.out_file(L"request-001.txt"),
              "uri=http://play.example/index.html\nfiltered=1\nanswered=1\nstatus=200\nreason=OK\n"
              "headers=\"Content-Type: text/html\"\nbody-bytes=26\n");
    EXPECT_EQ(run.out_file(L"request-001.body"), "<html>stand-in page</html>");
    EXPECT_EQ(run.out_file(L"request-002.body"), png);  // a file stream read to its end
    EXPECT_EQ(run.out_file(L"request-002.headers"), "Content-Type: image/png\r\nCache-Control: no-store");
    // An unfiltered request does not reach the handler, so its record ends after answered=0, with
    // no status, reason or headers.
    EXPECT_EQ(run.out_file(L"request-003.txt"), "uri=http://elsewhere.example/x.js\nfiltered=0\nanswered=0\n");
    EXPECT_EQ(run.out_file(L"script-001.js"), "\nwindow.x = 1;\n");

    EXPECT_EQ(messages->results, (std::vector<std::string>{"string:line one\nline two", "failed"}));
    // Kinds 0, 1 and 2 are key down, key up and system key down; 77 is 'M' and 13 is VK_RETURN.
    EXPECT_EQ(keys->seen, (std::vector<std::string>{"0/77/ctrl", "1/77/ctrl", "2/13"}));

    const std::vector<std::string> lines = run.transcript();
    // Fragments of transcript lines in the order they must appear. Other lines may stand between
    // them, and several fragments stop before a number or handle so that its value does not
    // matter.
    const char* inOrder[] = {
        "CreateCoreWebView2EnvironmentWithOptions browserExecutableFolder=null",
        "Environment.CreateCoreWebView2Controller parent=",
        "Controller.QueryInterface iid=ICoreWebView2Controller2 -> S_OK",
        "Controller.put_DefaultBackgroundColor A=255 R=11 G=16 B=24",
        "Settings.put_IsScriptEnabled 1",
        "Settings.put_IsWebMessageEnabled 1",
        "Settings.put_AreDefaultContextMenusEnabled 0",
        "Settings.put_AreBrowserAcceleratorKeysEnabled 0",
        "WebView.AddWebResourceRequestedFilter uri=\"http://play.example/*\" context=0",
        "WebView.add_WebResourceRequested handler=WebResourceRequested#",
        "WebView.add_WebMessageReceived handler=WebMessageReceived#",
        "WebView.AddScriptToExecuteOnDocumentCreated chars=15 handler=null file=script-001.js",
        "Controller.add_AcceleratorKeyPressed handler=AcceleratorKeyPressed#",
        "Controller.put_Bounds left=10 top=40 right=410 bottom=340",
        "Controller.put_IsVisible 1",
        "WebView.Navigate uri=\"http://play.example/index.html\"",
        "raise WebResourceRequested n=",
        "Environment.CreateWebResourceResponse content=set status=200 reason=\"OK\" headers=\"Content-Type: text/html\" body-bytes=26",
        "answer n=",
        "raise WebMessageReceived n=",
        "keys ctrl=1 shift=0 alt=0",
        "KeyArgs#",
        "key n=",
        "scenario done",
    };
    int at = 0;
    for (const char* text : inOrder) {
        const int found = find_line(lines, text, at);
        EXPECT_GE(found, 0) << "missing after line " << at << ": " << text;
        // The search goes on after the line just found, so one line cannot satisfy two entries.
        // After a miss the position stays put, and the remaining entries are still checked from
        // the last match.
        at = found >= 0 ? found + 1 : at;
    }
    EXPECT_EQ(count_lines(lines, " reached the page"), 2);  // key-up M and Alt+Enter
    EXPECT_EQ(count_lines(lines, ".put_Handled 1"), 1);

    // The child window follows the bounds and visibility.
    RECT rect;
    GetWindowRect(view, &rect);
    // put_Bounds works in the parent's client coordinates while GetWindowRect gives screen ones.
    // The count is 2 because a RECT is converted as two points.
    MapWindowPoints(HWND_DESKTOP, run.parent, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 40);
    EXPECT_EQ(rect.right, 410);
    EXPECT_EQ(rect.bottom, 340);
    // Reads the window's own style bit, because IsWindowVisible would also be false whenever the
    // parent is hidden.
    const auto shown = [view]() { return (GetWindowLongPtrW(view, GWL_STYLE) & WS_VISIBLE) != 0; };
    EXPECT_TRUE(shown());
    controller->put_IsVisible(FALSE);
    EXPECT_FALSE(shown());

    // The launcher gives up its references right after registering; Close drops the runtime's.
    resources->Release();
    messages->Release();
    keys->Release();
    // Close destroys the child window and lets go of the handlers, which may not be touched from
    // here on. The interface pointers themselves stay valid until the releases below.
    EXPECT_EQ(controller->Close(), S_OK);
    EXPECT_FALSE(IsWindow(view));
    webview->Release();
    controller->Release();
    environment->Release();
    const std::vector<std::string> after = run.transcript();
    // A count of exactly one shows that each handler was freed, and not twice.
    EXPECT_EQ(count_lines(after, "freed WebResourceRequested#"), 1);
    EXPECT_EQ(count_lines(after, "freed WebMessageReceived#"), 1);
    EXPECT_EQ(count_lines(after, "freed AcceleratorKeyPressed#"), 1);
    // The test gave up its reference before Close, so the last release has to come from the
    // runtime.
    EXPECT_GE(find_line(after, "freed WebResourceRequested#1 by=runtime"), 0);
    EXPECT_EQ(count_lines(after, "freed EnvironmentCompleted#"), 1);
    EXPECT_GE(find_line(after, "freed EnvironmentCompleted#1 by=runtime"), 0);
    EXPECT_EQ(count_lines(after, "freed ControllerCompleted#"), 1);
    EXPECT_GE(find_line(after, "Controller destroyed"), 0);
    EXPECT_GE(find_line(after, "WebView destroyed"), 0);
    EXPECT_GE(find_line(after, "Environment destroyed"), 0);
}

// Covers two separate things in one run: Navigate and Reload each raise a request for the page,
// and successive ClearBrowsingData calls take their results from the scenario in turn.
TEST(StandInRoad, ReloadRaisesThePageRequestAgainAndClearingCompletesWithTheScenarioCode) {
    StandInRun run("", "navigation-request on\nclear-result 0x80004004 30\nclear-result 0\n");
    ICoreWebView2Environment* environment = run.create_environment();
    ASSERT_NE(environment, nullptr);
    ICoreWebView2Controller* controller = run.create_controller(environment);
    ASSERT_NE(controller, nullptr);
    ICoreWebView2* webview = nullptr;
    ASSERT_EQ(controller->get_CoreWebView2(&webview), S_OK);
    // The host is in capitals here and in lower case in the navigation, so both requests count as
    // filtered only if host matching ignores case. The port is part of the pattern too.
    webview->AddWebResourceRequestedFilter(L"http://PLAY.example:8080/*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    webview->Navigate(L"http://play.example:8080/index.html");
    webview->Reload();
    // Navigate and Reload are called back to back without pumping. The second answer line shows
    // that both requests have been dealt with, although no request handler is registered.
    ASSERT_TRUE(pump_until([&run]() { return run.has_line("answer n=2"); }));
    EXPECT_EQ(count_lines(run.transcript(), "uri=\"http://play.example:8080/index.html\" filtered=1"), 2);

    ICoreWebView2_13* webview13 = nullptr;
    ASSERT_EQ(webview->QueryInterface(IID_ICoreWebView2_13, reinterpret_cast<void**>(&webview13)), S_OK);
    ICoreWebView2Profile* profile = nullptr;
    ASSERT_EQ(webview13->get_Profile(&profile), S_OK);
    ICoreWebView2Profile2* profile2 = nullptr;
    ASSERT_EQ(profile->QueryInterface(IID_ICoreWebView2Profile2, reinterpret_cast<void**>(&profile2)), S_OK);
    // Three calls against two scripted results: 0x80004004 is E_ABORT, then 0 is S_OK, and the
    // third call gets S_OK again.
    const struct {
        HRESULT expected;
    } cases[] = {{E_ABORT}, {S_OK}, {S_OK}};  // the last result repeats
    for (const auto& c : cases) {
        // The handler reports into this local, so it has to live until the handler has run. The
        // pump below waits for that before the next round starts.
        Completion completion;
        auto* handler = new TestClearHandler(completion);
        EXPECT_EQ(profile2->ClearBrowsingData(COREWEBVIEW2_BROWSING_DATA_KINDS_CACHE_STORAGE, handler), S_OK);
        // Dropped before completion, so from here the runtime's reference alone keeps the handler
        // alive. The three "freed" lines checked below show that it is let go after the call.
        handler->Release();
        EXPECT_EQ(completion.invoked, 0);  // completes later, from the message loop
        ASSERT_TRUE(pump_until([&completion]() { return completion.invoked > 0; }));
        EXPECT_EQ(completion.code, c.expected);
    }
    const std::vector<std::string> lines = run.transcript();
    // 0x10 is the flag value of CACHE_STORAGE, passed through unchanged.
    EXPECT_EQ(count_lines(lines, "Profile.ClearBrowsingData kinds=0x10 handler=ClearBrowsingDataCompleted#"), 3);
    EXPECT_EQ(count_lines(lines, "freed ClearBrowsingDataCompleted#"), 3);
    EXPECT_GE(find_line(lines, "invoke ClearBrowsingDataCompleted#1 errorCode=0x80004004"), 0);
    profile2->Release();
    profile->Release();
    webview13->Release();
    webview->Release();
    // Close comes before the controller's last reference is released, since it has to be called
    // through a live pointer.
    controller->Close();
    controller->Release();
    environment->Release();
}

}  // namespace

// The state one stand-in controller shares with its web view, its child window and the scenario
// player: what the launcher has set, the handlers it has registered and the last navigation.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "webview/webview2.h"

struct BrowserLink;  // browser_link.cpp: the connection to the browser sidecar

struct StandInSession : std::enable_shared_from_this<StandInSession> {
    ICoreWebView2Controller2* controller = nullptr;  // not owned; cleared when it goes
    ICoreWebView2_13* webview = nullptr;             // not owned; cleared when it goes
    HWND parent = nullptr;
    HWND view = nullptr;                             // the child window painted by view_window
    COREWEBVIEW2_COLOR background = {255, 255, 255, 255};
    bool visible = true;
    bool muted = false;
    bool closed = false;
    bool navigated = false;
    bool scenarioStarted = false;
    std::wstring lastUrl;
    std::vector<std::wstring> filters;
    // Handlers the runtime holds one reference to each, until Close.
    std::vector<ICoreWebView2WebResourceRequestedEventHandler*> resourceHandlers;
    std::vector<ICoreWebView2WebMessageReceivedEventHandler*> messageHandlers;
    std::vector<ICoreWebView2AcceleratorKeyPressedEventHandler*> acceleratorHandlers;
    std::vector<ICoreWebView2ProcessFailedEventHandler*> processFailedHandlers;
    int64_t nextToken = 1;
    size_t clearCalls = 0;
    // Set in the browser-backed mode: a real page stands behind the web view.
    std::shared_ptr<BrowserLink> browser;
};

using SessionPtr = std::shared_ptr<StandInSession>;

// Drops the runtime's references to the registered handlers (Close, or the controller's end).
void release_session_handlers(StandInSession& session);

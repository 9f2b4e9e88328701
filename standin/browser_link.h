// The browser-backed mode of the stand-in runtime: when VARNHOLT_STANDIN_BROWSER names a running
// sidecar (standin/sidecar/, "port" or "127.0.0.1:port"), each controller opens one connection
// to it and a real page stands behind the web view. The calls the launcher makes are passed on,
// the page's requests under the filters go to the launcher's handlers, its posted messages to
// the message handlers, and its pictures to the child window, which forwards mouse and keys.
// Everything runs on the thread that made the environment; a reader thread only collects frames.
#pragma once

#include <windows.h>

#include <string>

#include "standin/session.h"

// Connects the session to the sidecar and opens its page; S_OK, or the failure (the connection
// could not be made) for the controller's completion. Does nothing in the scripted mode.
HRESULT browser_attach_if_wanted(const SessionPtr& session);

// Closes the page and the connection (Close, or the controller's end).
void browser_detach(StandInSession& session);

// The web view's and controller's calls, passed on to the page.
void browser_navigate(StandInSession& session, const std::wstring& uri);
void browser_reload(StandInSession& session);
void browser_add_script(StandInSession& session, const std::wstring& script);
// With a handler, the script's result (JSON, "null" for undefined or a script that threw) is
// handed to it from the message loop; the runtime's reference to it is taken here.
void browser_execute_script(StandInSession& session, const std::wstring& script,
                            ICoreWebView2ExecuteScriptCompletedHandler* handler);
void browser_bounds(StandInSession& session, const RECT& bounds);
void browser_visible(StandInSession& session, bool visible);
void browser_muted(StandInSession& session, bool muted);

// ClearBrowsingData in the page's browser context; the handler (named for the transcript) is
// invoked from the message loop when the sidecar has cleared. The runtime's reference to the
// handler is taken here.
HRESULT browser_clear(StandInSession& session, COREWEBVIEW2_BROWSING_DATA_KINDS kinds,
                      ICoreWebView2ClearBrowsingDataCompletedHandler* handler, const std::string& name);

// Input the child window forwards to the page (positions in the view's client pixels).
void browser_send_mouse(StandInSession& session, const char* action, int x, int y, const char* button, int delta);
void browser_send_key(StandInSession& session, bool down, UINT virtualKey);

// The child window's side (browser_view.cpp): takes over painting and input of the view window.
void browser_view_attach(HWND view, StandInSession* session);
void browser_view_detach(HWND view);
// Shows a new picture of the page (PNG or any format WIC decodes) in the view.
void browser_view_show(HWND view, const std::string& picture);

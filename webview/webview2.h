// Our own declarations of the WebView2 runtime's COM interfaces and loader export, written from
// the runtime's published binary interface: interface identifiers, method order (virtual-table
// slots) and parameter types. Only the methods the launcher calls or implements carry their
// parameters; the others hold their slot. Interfaces between two named ones in a chain
// (ICoreWebView2_2 to _7, _9 to _12, ICoreWebView2Settings2) are placeholders of the right size,
// so that one object implementing the newest interface answers for every older one.
// tests/webview/webview2_abi_test.cpp checks every slot number and identifier.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <unknwn.h>

#include <cstdint>

// An add_ method writes the registration's number here, through the pointer it is given; the
// runtime's matching remove_ method identifies the registration by it. The struct is one 64-bit
// integer at global scope, with the same name as the one in the Windows SDK's eventtoken.h, so
// including both in one source file is a redefinition error.
struct EventRegistrationToken {
    int64_t value;
};

// The fixed int32_t type keeps the argument 4 bytes wide whatever enumerators are listed, as the
// binary interface expects. The same holds for the other enums below.
enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT : int32_t {
    // Matches requests of whatever kind (document, script, image, fetch), which leaves the URI
    // pattern of AddWebResourceRequestedFilter as the sole condition.
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0,
};

enum COREWEBVIEW2_MOVE_FOCUS_REASON : int32_t {
    // The host moves the focus itself, as opposed to the user tabbing into the web view from a
    // neighbouring control.
    COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
};

// Mirrors WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN and WM_SYSKEYUP. A key pressed with Alt held counts
// as a system key: Alt+F4 arrives as kind 2, not 0, so a handler that tests for KEY_DOWN alone
// does not see Alt combinations.
enum COREWEBVIEW2_KEY_EVENT_KIND : int32_t {
    COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN = 0,
    COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP = 1,
    COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN = 2,
    COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP = 3,
};

// Bit flags, meant to be joined with |: COOKIES with DISK_CACHE is 0x40 | 0x100 = 0x140. Joining
// two enumerators gives a plain integer, so the result needs a static_cast back to this type
// before it can go to ClearBrowsingData.
enum COREWEBVIEW2_BROWSING_DATA_KINDS : int32_t {
    COREWEBVIEW2_BROWSING_DATA_KINDS_FILE_SYSTEMS = 0x1,
    COREWEBVIEW2_BROWSING_DATA_KINDS_INDEXED_DB = 0x2,
    COREWEBVIEW2_BROWSING_DATA_KINDS_LOCAL_STORAGE = 0x4,
    COREWEBVIEW2_BROWSING_DATA_KINDS_WEB_SQL = 0x8,
    COREWEBVIEW2_BROWSING_DATA_KINDS_CACHE_STORAGE = 0x10,
    // A bit of its own, not the sum of the kinds above it, which would be 0x1f. The runtime
    // expands it to the DOM storage kinds.
    COREWEBVIEW2_BROWSING_DATA_KINDS_ALL_DOM_STORAGE = 0x20,
    COREWEBVIEW2_BROWSING_DATA_KINDS_COOKIES = 0x40,
    // Also a bit of its own; it takes in the DOM storage kinds and the cookies. The HTTP disk
    // cache is not part of it and has to be asked for with the next flag.
    COREWEBVIEW2_BROWSING_DATA_KINDS_ALL_SITE = 0x80,
    COREWEBVIEW2_BROWSING_DATA_KINDS_DISK_CACHE = 0x100,
};

// Which of the runtime's processes ended. Only the browser process is told apart from the page's
// own render processes; the other kinds (GPU, utility and the like) are restarted by the runtime.
enum COREWEBVIEW2_PROCESS_FAILED_KIND : int32_t {
    // The value is zero, so a zero-initialised variable reads as this kind. The failure handler in
    // health_watch.cpp therefore starts its variable at RENDER_PROCESS_EXITED before it calls the
    // getter.
    COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
    // The process still exists but has stopped responding, so unlike the two EXITED kinds around
    // it this does not mean that the page is gone.
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
    COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED = 3,
};

// Four bytes without padding, alpha first, passed by value to put_DefaultBackgroundColor. The
// order differs from a GDI COLORREF, which holds red in its lowest byte, so a COLORREF has to be
// taken apart rather than cast: opaque red is {255, 255, 0, 0} here.
struct COREWEBVIEW2_COLOR {
    BYTE A;
    BYTE R;
    BYTE G;
    BYTE B;
};

// The fields that a key message packs into its lParam, spread out. The flags are BOOL, 4 bytes
// each, which makes the struct 6 * 4 = 24 bytes; changing them to bool would alter the layout.
struct COREWEBVIEW2_PHYSICAL_KEY_STATUS {
    UINT32 RepeatCount;
    UINT32 ScanCode;
    BOOL IsExtendedKey;
    BOOL IsMenuKeyDown;
    BOOL WasKeyDown;
    BOOL IsKeyReleased;
};

// Declared ahead because the methods below name each other's interfaces in pointer parameters
// before those are defined. A pointer needs no more than this, but a base class must be complete,
// which is why each chain further down is defined from its oldest interface to its newest.
struct ICoreWebView2;
struct ICoreWebView2AcceleratorKeyPressedEventArgs;
struct ICoreWebView2AcceleratorKeyPressedEventHandler;
// Stays an incomplete type in this header: enough to pass a pointer to
// AddScriptToExecuteOnDocumentCreated, but no handler can be implemented from it until it has a
// definition and an identifier.
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
struct ICoreWebView2ClearBrowsingDataCompletedHandler;
struct ICoreWebView2Controller;
struct ICoreWebView2Controller2;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
struct ICoreWebView2Environment;
// Also left incomplete, since it appears here as a pointer parameter of the loader's function and
// nowhere else.
struct ICoreWebView2EnvironmentOptions;
struct ICoreWebView2ExecuteScriptCompletedHandler;
struct ICoreWebView2HttpRequestHeaders;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2ProcessFailedEventHandler;
struct ICoreWebView2Profile;
struct ICoreWebView2Profile2;
struct ICoreWebView2Settings;
struct ICoreWebView2Settings3;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2WebMessageReceivedEventHandler;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2WebResourceRequestedEventHandler;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2_13;
struct ICoreWebView2_8;

// Interface identifiers.
inline constexpr IID IID_ICoreWebView2Environment = {0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
// An identifier is what QueryInterface compares, and it stands for one exact slot layout. It must
// match the struct of the same name: with a wrong pairing the query can succeed and later calls
// land in the wrong functions.
inline constexpr IID IID_ICoreWebView2Controller = {0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
// A later addition to the controller, reached by QueryInterface from ICoreWebView2Controller. A
// runtime too old to have it answers E_NOINTERFACE, so the query's result has to be looked at
// before the pointer is used.
inline constexpr IID IID_ICoreWebView2Controller2 = {0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
inline constexpr IID IID_ICoreWebView2 = {0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
// The placeholder versions between the base interface, this one and ICoreWebView2_13 have no
// identifiers here: code queries straight for the version whose method it needs.
inline constexpr IID IID_ICoreWebView2_8 = {0xe9632730, 0x6e1e, 0x43ab, {0xb7, 0xb8, 0x7b, 0x2c, 0x9e, 0x62, 0xe0, 0x94}};
inline constexpr IID IID_ICoreWebView2_13 = {0xf75f09a8, 0x667e, 0x4983, {0x88, 0xd6, 0xc8, 0x77, 0x3f, 0x31, 0x5e, 0x84}};
inline constexpr IID IID_ICoreWebView2Settings = {0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
inline constexpr IID IID_ICoreWebView2Settings3 = {0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}};
inline constexpr IID IID_ICoreWebView2Profile = {0x79110ad3, 0xcd5d, 0x4373, {0x8b, 0xc3, 0xc6, 0x06, 0x58, 0xf1, 0x7a, 0x5f}};
inline constexpr IID IID_ICoreWebView2Profile2 = {0xfa740d4b, 0x5eae, 0x4344, {0xa8, 0xad, 0x74, 0xbe, 0x31, 0x92, 0x53, 0x97}};
inline constexpr IID IID_ICoreWebView2WebResourceRequestedEventArgs = {0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
inline constexpr IID IID_ICoreWebView2WebResourceRequest = {0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
inline constexpr IID IID_ICoreWebView2HttpRequestHeaders = {0xe86cac0e, 0x5523, 0x465c, {0xb5, 0x36, 0x8f, 0xb9, 0xfc, 0x8c, 0x8c, 0x60}};
inline constexpr IID IID_ICoreWebView2WebResourceResponse = {0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
inline constexpr IID IID_ICoreWebView2WebMessageReceivedEventArgs = {0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
inline constexpr IID IID_ICoreWebView2AcceleratorKeyPressedEventArgs = {0x9f760f8a, 0xfb79, 0x42be, {0x99, 0x90, 0x7b, 0x56, 0x90, 0x0f, 0xa9, 0xc7}};
// From here on some identifiers belong to callbacks that the launcher implements. Their addresses
// are template arguments of ComUnknownBase, which requires objects with static storage; being
// inline, each has one address in the whole program, so the same handler class means the same type
// in each source file that includes it.
inline constexpr IID IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler = {0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
inline constexpr IID IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler = {0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr IID IID_ICoreWebView2WebResourceRequestedEventHandler = {0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
inline constexpr IID IID_ICoreWebView2WebMessageReceivedEventHandler = {0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
inline constexpr IID IID_ICoreWebView2AcceleratorKeyPressedEventHandler = {0xb29c7e28, 0xfa79, 0x41a8, {0x8e, 0x44, 0x65, 0x81, 0x1c, 0x76, 0xdc, 0xb2}};
inline constexpr IID IID_ICoreWebView2ClearBrowsingDataCompletedHandler = {0xe9710a06, 0x1d1d, 0x49b2, {0x82, 0x34, 0x22, 0x6f, 0x35, 0x84, 0x6a, 0xe5}};
inline constexpr IID IID_ICoreWebView2ProcessFailedEventArgs = {0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
inline constexpr IID IID_ICoreWebView2ProcessFailedEventHandler = {0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
inline constexpr IID IID_ICoreWebView2ExecuteScriptCompletedHandler = {0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};

// IUnknown's QueryInterface, AddRef and Release take slots 0 to 2, so an interface derived from it
// starts at slot 3. Calls go by position alone: inserting, removing or reordering a line sends the
// methods after it to the wrong functions, with no compile or link error. A method with an empty
// list that has parameters in the runtime must be given them before it is called.
struct ICoreWebView2Environment : IUnknown {
    // Asynchronous. The returned HRESULT tells whether the request was accepted; the controller,
    // or a later failure, arrives in the handler's Invoke, so both places need a check.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *handler) = 0; // slot 3
    // Makes the object that put_Response takes. The body is a stream, and the headers are one
    // string with a line for each header. The caller receives a reference in `response` and has to
    // release it.
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream *content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers, ICoreWebView2WebResourceResponse **response) = 0; // slot 4
    virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString() = 0; // slot 5
    virtual HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable() = 0; // slot 6
    virtual HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable() = 0; // slot 7
};

// The window's side of a web view: position, visibility, focus and keys. The page's side is the
// ICoreWebView2 object that get_CoreWebView2 hands out.
struct ICoreWebView2Controller : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible() = 0; // slot 3
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0; // slot 4
    virtual HRESULT STDMETHODCALLTYPE get_Bounds() = 0; // slot 5
    // The rectangle is in the parent window's client coordinates and goes by value. It does not
    // follow the parent by itself, so it has to be set again when the window changes size.
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0; // slot 6
    virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor() = 0; // slot 7
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor() = 0; // slot 8
    virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged() = 0; // slot 9
    virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged() = 0; // slot 10
    virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor() = 0; // slot 11
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0; // slot 12
    virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested() = 0; // slot 13
    virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested() = 0; // slot 14
    virtual HRESULT STDMETHODCALLTYPE add_GotFocus() = 0; // slot 15
    virtual HRESULT STDMETHODCALLTYPE remove_GotFocus() = 0; // slot 16
    virtual HRESULT STDMETHODCALLTYPE add_LostFocus() = 0; // slot 17
    virtual HRESULT STDMETHODCALLTYPE remove_LostFocus() = 0; // slot 18
    // While the web view has the focus, key presses go to the browser's window and not to the
    // launcher's window procedure; this event is how the host gets to see accelerator keys then.
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler *eventHandler, EventRegistrationToken *token) = 0; // slot 19
    virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed() = 0; // slot 20
    virtual HRESULT STDMETHODCALLTYPE get_ParentWindow() = 0; // slot 21
    virtual HRESULT STDMETHODCALLTYPE put_ParentWindow() = 0; // slot 22
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0; // slot 23
    // Has no parameters in the runtime either, so this declaration is complete as it stands. The
    // same is true of NotifyParentWindowPositionChanged above and of Reload, GoBack, GoForward,
    // Stop and OpenDevToolsWindow in ICoreWebView2.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0; // slot 24
    // Gives the caller a reference of its own, to be released by the caller.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2 **coreWebView2) = 0; // slot 25
};

// Continues where its base ends: the controller's 23 methods fill slots 3 to 25, so the first one
// here is slot 26.
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
    virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor() = 0; // slot 26
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) = 0; // slot 27
};

// The page's side of the web view and the root of the version chain. Its 58 methods fill slots 3
// to 60, and the numbers in all later versions count on from there, so a line lost here would
// shift those too.
struct ICoreWebView2 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings **settings) = 0; // slot 3
    virtual HRESULT STDMETHODCALLTYPE get_Source() = 0; // slot 4
    // Starts the navigation and returns before the page has loaded. Request filters, event
    // handlers and document scripts that the first page needs must be in place before this call.
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0; // slot 5
    virtual HRESULT STDMETHODCALLTYPE NavigateToString() = 0; // slot 6
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting() = 0; // slot 7
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting() = 0; // slot 8
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading() = 0; // slot 9
    virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading() = 0; // slot 10
    virtual HRESULT STDMETHODCALLTYPE add_SourceChanged() = 0; // slot 11
    virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged() = 0; // slot 12
    virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged() = 0; // slot 13
    virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged() = 0; // slot 14
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted() = 0; // slot 15
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted() = 0; // slot 16
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting() = 0; // slot 17
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting() = 0; // slot 18
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted() = 0; // slot 19
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted() = 0; // slot 20
    virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening() = 0; // slot 21
    virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening() = 0; // slot 22
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested() = 0; // slot 23
    virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested() = 0; // slot 24
    // The runtime holds its own reference to a registered handler, so the creator can drop its
    // reference after this call, as watch_start_health does when its ComPtr goes out of scope.
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler *eventHandler, EventRegistrationToken *token) = 0; // slot 25
    virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed() = 0; // slot 26
    // Registers a script that runs in each document created afterwards, before the page's own
    // scripts. It does not act on a document that is already there; ExecuteScript does that.
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler *handler) = 0; // slot 27
    virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated() = 0; // slot 28
    // Runs the script in the current document and returns at once; the answer comes later through
    // the handler. That is why OwnReadHandler carries the time of asking with it instead of taking
    // the time when it is invoked.
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler *handler) = 0; // slot 29
    virtual HRESULT STDMETHODCALLTYPE CapturePreview() = 0; // slot 30
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0; // slot 31
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson() = 0; // slot 32
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString() = 0; // slot 33
    // Raised when the page calls window.chrome.webview.postMessage. It depends on the
    // IsWebMessageEnabled setting being on.
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler *handler, EventRegistrationToken *token) = 0; // slot 34
    virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived() = 0; // slot 35
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod() = 0; // slot 36
    virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId() = 0; // slot 37
    virtual HRESULT STDMETHODCALLTYPE get_CanGoBack() = 0; // slot 38
    virtual HRESULT STDMETHODCALLTYPE get_CanGoForward() = 0; // slot 39
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0; // slot 40
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0; // slot 41
    virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver() = 0; // slot 42
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0; // slot 43
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested() = 0; // slot 44
    virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested() = 0; // slot 45
    virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged() = 0; // slot 46
    virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged() = 0; // slot 47
    virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle() = 0; // slot 48
    virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript() = 0; // slot 49
    virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript() = 0; // slot 50
    virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0; // slot 51
    virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged() = 0; // slot 52
    virtual HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged() = 0; // slot 53
    virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement() = 0; // slot 54
    // Registering the handler is half of the work: the event is raised for requests that match a
    // filter added with AddWebResourceRequestedFilter, so without a filter the handler is not
    // called.
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler *eventHandler, EventRegistrationToken *token) = 0; // slot 55
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested() = 0; // slot 56
    // The pattern is compared with the whole URI and may hold the wildcards * and ?. The const on
    // the parameters is no part of the function's type, so an override or a call is the same
    // without it.
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) = 0; // slot 57
    virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter() = 0; // slot 58
    virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested() = 0; // slot 59
    virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested() = 0; // slot 60
};

// Placeholder: holds the 7 slots of ICoreWebView2_2.
struct ICoreWebView2_2 : ICoreWebView2 {
    // Slots 61 to 67. The placeholder names carry their interface's name because they must differ
    // along the chain: a second virtual method with the same name and signature would override the
    // first and take no new slot, and all later slots would move up by one.
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_2_slot0() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_2_slot1() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_2_slot2() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_2_slot3() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_2_slot4() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_2_slot5() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_2_slot6() = 0;
};

// Placeholder: holds the 5 slots of ICoreWebView2_3.
struct ICoreWebView2_3 : ICoreWebView2_2 {
    // Slots 68 to 72.
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_3_slot0() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_3_slot1() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_3_slot2() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_3_slot3() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_3_slot4() = 0;
};

// Placeholder: holds the 4 slots of ICoreWebView2_4.
struct ICoreWebView2_4 : ICoreWebView2_3 {
    // Slots 73 to 76.
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_4_slot0() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_4_slot1() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_4_slot2() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_4_slot3() = 0;
};

// Placeholder: holds the 2 slots of ICoreWebView2_5.
struct ICoreWebView2_5 : ICoreWebView2_4 {
    // Slots 77 and 78.
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_5_slot0() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_5_slot1() = 0;
};

// Placeholder: holds the 1 slot of ICoreWebView2_6.
struct ICoreWebView2_6 : ICoreWebView2_5 {
    // Slot 79.
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_6_slot0() = 0;
};

// Placeholder: holds the 1 slot of ICoreWebView2_7.
struct ICoreWebView2_7 : ICoreWebView2_6 {
    // Slot 80, the last one before ICoreWebView2_8.
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_7_slot0() = 0;
};

// Starts at slot 81: the base ends at 60, and the placeholders add 7 + 5 + 4 + 2 + 1 + 1 = 20
// slots.
struct ICoreWebView2_8 : ICoreWebView2_7 {
    virtual HRESULT STDMETHODCALLTYPE add_IsMutedChanged() = 0; // slot 81
    virtual HRESULT STDMETHODCALLTYPE remove_IsMutedChanged() = 0; // slot 82
    virtual HRESULT STDMETHODCALLTYPE get_IsMuted(BOOL *value) = 0; // slot 83
    // Mutes the web view as a whole. The type is the 4-byte BOOL, as in the other setters, not C++
    // bool.
    virtual HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL value) = 0; // slot 84
    virtual HRESULT STDMETHODCALLTYPE add_IsDocumentPlayingAudioChanged() = 0; // slot 85
    virtual HRESULT STDMETHODCALLTYPE remove_IsDocumentPlayingAudioChanged() = 0; // slot 86
    virtual HRESULT STDMETHODCALLTYPE get_IsDocumentPlayingAudio() = 0; // slot 87
};

// Placeholder: holds the 9 slots of ICoreWebView2_9.
struct ICoreWebView2_9 : ICoreWebView2_8 {
    // Slots 88 to 96, following the seven methods of ICoreWebView2_8.
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_9_slot0() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_9_slot1() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_9_slot2() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_9_slot3() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_9_slot4() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_9_slot5() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_9_slot6() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_9_slot7() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_9_slot8() = 0;
};

// Placeholder: holds the 2 slots of ICoreWebView2_10.
struct ICoreWebView2_10 : ICoreWebView2_9 {
    // Slots 97 and 98.
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_10_slot0() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_10_slot1() = 0;
};

// Placeholder: holds the 3 slots of ICoreWebView2_11.
struct ICoreWebView2_11 : ICoreWebView2_10 {
    // Slots 99 to 101.
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_11_slot0() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_11_slot1() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_11_slot2() = 0;
};

// Placeholder: holds the 3 slots of ICoreWebView2_12.
struct ICoreWebView2_12 : ICoreWebView2_11 {
    // Slots 102 to 104.
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_12_slot0() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_12_slot1() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2_12_slot2() = 0;
};

struct ICoreWebView2_13 : ICoreWebView2_12 {
    // The way to the stored browsing data: the profile from here is queried for
    // ICoreWebView2Profile2, which has ClearBrowsingData. The 9 + 2 + 3 + 3 = 17 placeholder slots
    // after slot 87 put this method at 105.
    virtual HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile **value) = 0; // slot 105
};

// Reached through ICoreWebView2::get_Settings. A changed setting takes effect with the next
// navigation, so settings meant for the first page are made before Navigate.
struct ICoreWebView2Settings : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled() = 0; // slot 3
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL isScriptEnabled) = 0; // slot 4
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled() = 0; // slot 5
    // Switches the page's postMessage channel. With FALSE, WebMessageHandler gets nothing, and
    // health_watch_message, which it calls, gets no reports either.
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL isWebMessageEnabled) = 0; // slot 6
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled() = 0; // slot 7
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled() = 0; // slot 8
    virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled() = 0; // slot 9
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL isStatusBarEnabled) = 0; // slot 10
    virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled() = 0; // slot 11
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled() = 0; // slot 12
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled() = 0; // slot 13
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0; // slot 14
    virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed() = 0; // slot 15
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed() = 0; // slot 16
    virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled() = 0; // slot 17
    // Governs zooming by the user, with Ctrl and the mouse wheel or Ctrl and plus or minus.
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0; // slot 18
    virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled() = 0; // slot 19
    virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled() = 0; // slot 20
};

// Placeholder: holds the 2 slots of ICoreWebView2Settings2.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
    // Slots 21 and 22, between the base's last at 20 and ICoreWebView2Settings3's first at 23.
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2Settings2_slot0() = 0;
    virtual HRESULT STDMETHODCALLTYPE ICoreWebView2Settings2_slot1() = 0;
};

struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
    virtual HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled() = 0; // slot 23
    // FALSE turns off the browser's own shortcuts, such as find, print and reload.
    // AcceleratorKeyPressed is still raised for those keys, so the host can give them a meaning of
    // its own.
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) = 0; // slot 24
};

// Its methods serve here to hold slots 3 to 9, so that ICoreWebView2Profile2 begins at slot 10.
struct ICoreWebView2Profile : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_ProfileName() = 0; // slot 3
    virtual HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled() = 0; // slot 4
    virtual HRESULT STDMETHODCALLTYPE get_ProfilePath() = 0; // slot 5
    virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadFolderPath() = 0; // slot 6
    virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadFolderPath() = 0; // slot 7
    virtual HRESULT STDMETHODCALLTYPE get_PreferredColorScheme() = 0; // slot 8
    virtual HRESULT STDMETHODCALLTYPE put_PreferredColorScheme() = 0; // slot 9
};

struct ICoreWebView2Profile2 : ICoreWebView2Profile {
    // Asynchronous, and the completion reports an HRESULT and nothing about what was cleared.
    // Whatever the handler needs to know has to travel in the handler object, as `resetAll` does
    // in ClearBrowsingDataCompletedHandler.
    virtual HRESULT STDMETHODCALLTYPE ClearBrowsingData(COREWEBVIEW2_BROWSING_DATA_KINDS dataKinds, ICoreWebView2ClearBrowsingDataCompletedHandler *handler) = 0; // slot 10
    virtual HRESULT STDMETHODCALLTYPE ClearBrowsingDataInTimeRange() = 0; // slot 11
    virtual HRESULT STDMETHODCALLTYPE ClearBrowsingDataAll() = 0; // slot 12
};

// One intercepted request. The handler reads it through get_Request and answers through
// put_Response; both objects are reference counted.
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest **request) = 0; // slot 3
    virtual HRESULT STDMETHODCALLTYPE get_Response() = 0; // slot 4
    // Without a deferral the runtime looks at the response when Invoke returns, so it has to be
    // set before then. If none is set, the request goes on to the network.
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse *response) = 0; // slot 5
    virtual HRESULT STDMETHODCALLTYPE GetDeferral() = 0; // slot 6
    virtual HRESULT STDMETHODCALLTYPE get_ResourceContext() = 0; // slot 7
};

struct ICoreWebView2WebResourceRequest : IUnknown {
    // The runtime allocates the string and the caller frees it with CoTaskMemFree. This applies to
    // the other LPWSTR* results in this header too; CoTaskString in web_message.cpp does it for
    // the message text.
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *uri) = 0; // slot 3
    virtual HRESULT STDMETHODCALLTYPE put_Uri() = 0; // slot 4
    virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR *method) = 0; // slot 5
    virtual HRESULT STDMETHODCALLTYPE put_Method() = 0; // slot 6
    virtual HRESULT STDMETHODCALLTYPE get_Content() = 0; // slot 7
    virtual HRESULT STDMETHODCALLTYPE put_Content() = 0; // slot 8
    // Returns a counted object, from which single headers are read by name with GetHeader.
    virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders **headers) = 0; // slot 9
};

struct ICoreWebView2HttpRequestHeaders : IUnknown {
    // A request need not carry the header asked for, so the HRESULT and the pointer both need a
    // check before the value is read.
    virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR *value) = 0; // slot 3
    virtual HRESULT STDMETHODCALLTYPE GetHeaders() = 0; // slot 4
    virtual HRESULT STDMETHODCALLTYPE Contains() = 0; // slot 5
    virtual HRESULT STDMETHODCALLTYPE SetHeader() = 0; // slot 6
    virtual HRESULT STDMETHODCALLTYPE RemoveHeader() = 0; // slot 7
    virtual HRESULT STDMETHODCALLTYPE GetIterator() = 0; // slot 8
};

struct ICoreWebView2WebResourceResponse : IUnknown {
    // The stream comes with a reference for the caller. Reading moves the stream's position, which
    // matters to whoever reads the same stream next.
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream **content) = 0; // slot 3
    virtual HRESULT STDMETHODCALLTYPE put_Content() = 0; // slot 4
    virtual HRESULT STDMETHODCALLTYPE get_Headers() = 0; // slot 5
    virtual HRESULT STDMETHODCALLTYPE get_StatusCode(int *statusCode) = 0; // slot 6
    virtual HRESULT STDMETHODCALLTYPE put_StatusCode() = 0; // slot 7
    virtual HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR *reasonPhrase) = 0; // slot 8
    virtual HRESULT STDMETHODCALLTYPE put_ReasonPhrase() = 0; // slot 9
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Source() = 0; // slot 3
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson() = 0; // slot 4
    // Fails when the page posted something other than a string, for example an object.
    // WebMessageHandler treats that failure as a message to drop, not as an error.
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR *value) = 0; // slot 5
};

struct ICoreWebView2AcceleratorKeyPressedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND *keyEventKind) = 0; // slot 3
    // A Windows virtual-key code. It names the key alone: whether Ctrl or Shift is down has to be
    // asked separately, for example with GetKeyState.
    virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT *virtualKey) = 0; // slot 4
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventLParam() = 0; // slot 5
    virtual HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus() = 0; // slot 6
    virtual HRESULT STDMETHODCALLTYPE get_Handled() = 0; // slot 7
    // TRUE tells the browser that the host has dealt with the key, so neither its own shortcut nor
    // the page acts on it.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0; // slot 8
};

// From here on come mostly interfaces that the launcher implements and the runtime calls. Each
// callback has Invoke as its sole method after IUnknown, so an implementing class must not put
// another new virtual method ahead of it.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    // `result` is lent for the duration of the call: a handler that keeps the environment must
    // take its own reference. On a failed `errorCode` there is no environment to use, so the code
    // is checked first.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment *result) = 0; // slot 3
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    // The same lending rule holds for the controller. Releasing the last reference to it ends the
    // web view, so it has to be kept for as long as the page is shown.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller *result) = 0; // slot 3
};

struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2 *sender, ICoreWebView2WebResourceRequestedEventArgs *args) = 0; // slot 3
};

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2 *sender, ICoreWebView2WebMessageReceivedEventArgs *args) = 0; // slot 3
};

struct ICoreWebView2AcceleratorKeyPressedEventHandler : IUnknown {
    // The sender is the controller and not the web view, because the event is registered on the
    // controller.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller *sender, ICoreWebView2AcceleratorKeyPressedEventArgs *args) = 0; // slot 3
};

struct ICoreWebView2ClearBrowsingDataCompletedHandler : IUnknown {
    // No result object comes with the code, so success is known from `errorCode` alone.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode) = 0; // slot 3
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    // Writes the kind through the pointer on success. The caller must test the HRESULT before
    // trusting the variable, as ProcessFailedHandler does with FAILED.
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND *processFailedKind) = 0; // slot 3
};

struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2 *sender, ICoreWebView2ProcessFailedEventArgs *args) = 0; // slot 3
};

// resultObjectAsJson: the script's result as JSON ("null" for undefined).
struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
    // The text belongs to the runtime and is valid during the call, so it must be copied if it is
    // needed later and must not be freed. A script that yields a string gives it in JSON form,
    // quotes and escapes included.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR resultObjectAsJson) = 0; // slot 3
};

// The loader's export (WebView2Loader.dll).
extern "C" using CreateCoreWebView2EnvironmentWithOptionsFn = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);

// Checks our WebView2 declarations against the runtime's published binary interface: every
// virtual-table slot and every interface identifier, the enumeration values and the layouts of
// the structures passed by value. A wrong slot still compiles and still works against the
// stand-in runtime, but calls the wrong method of the real runtime.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "webview/webview2.h"

namespace {

// GCC (and so MinGW-w64) stores a pointer to a virtual member function as two words; the first
// holds 1 plus the method's byte offset in the virtual table.
template <typename Pmf>
long slot_of(Pmf pmf) {
    // Reading the bytes below is meaningful only for this two-word layout. A compiler with another
    // representation, such as one word for single inheritance, stops here at compile time instead
    // of yielding made-up slot numbers.
    static_assert(sizeof(Pmf) == 2 * sizeof(void*), "unexpected member-function pointer layout");
    // Only the first word is used. The second holds the adjustment applied to the object pointer
    // when the method is called, which has no bearing on the position in the table.
    uintptr_t words[2];
    // C++ has no cast from a member-function pointer to an integer, so the bytes are copied. Going
    // through memcpy also avoids reading the object through a pointer of an unrelated type.
    std::memcpy(words, &pmf, sizeof(words));
    // The low bit tells the two cases apart. A non-virtual method is stored as its plain code
    // address, which is even, while a virtual one is stored as a multiple of the pointer size plus
    // 1, which is odd.
    if ((words[0] & 1) == 0) {
        // Expected slots start at 0, so -1 can't match any row. A method that lost its virtual
        // keyword therefore shows up as an ordinary mismatch with -1 as the actual value.
        return -1;  // not a virtual function
    }
    // The 1 has to come off before the division turns bytes into entries. For
    // ICoreWebView2::Navigate in a 64-bit build the word is 41, and (41 - 1) / 8 gives slot 5. In
    // a 32-bit build the word is 21, and (21 - 1) / 4 gives 5 again.
    return static_cast<long>((words[0] - 1) / sizeof(void*));
}

// MinGW's IUnknown also has a template QueryInterface(Q**), so the slot's overload is named.
template <typename I>
constexpr HRESULT (STDMETHODCALLTYPE I::*query_interface_of())(REFIID, void**) {
    return &I::QueryInterface;
}

// Turns an identifier into the braced, lower-case form used in kIids. Comparing text rather than
// raw bytes means that a failed check prints both identifiers in readable form.
std::string iid_text(const IID& iid) {
    // The text takes 38 characters: 32 hex digits, 4 hyphens and 2 braces. With the terminating
    // zero that makes 39, so 40 bytes hold it without truncation.
    char text[40];
    // The fixed widths with zero padding keep leading zeros, without which 0x0319 would print as
    // 319 and the comparison would fail. The first three fields are printed as numbers, and the
    // eight bytes of Data4 are printed one at a time in memory order, the first two forming the
    // fourth group. For ICoreWebView2Environment, Data4 starts with a2 96, which gives "a296". The
    // cast makes the first argument match %lx.
    std::snprintf(text, sizeof(text), "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                  static_cast<unsigned long>(iid.Data1), iid.Data2, iid.Data3, iid.Data4[0],
                  iid.Data4[1], iid.Data4[2], iid.Data4[3], iid.Data4[4], iid.Data4[5],
                  iid.Data4[6], iid.Data4[7]);
    // The conversion to std::string copies the characters, so the result outlives the local
    // buffer.
    return text;
}

// One row of the identifier table, pairing a declared constant with the text it must produce. The
// two must come from separate sources, because an expected text generated from our own constant
// would match whatever that constant held.
struct IidCase {
    // Appears only in the failure message. Nothing checks it against the iid beside it, so the two
    // have to be kept in step by hand when a row is added or copied.
    const char* name;
    // Points at the constant rather than holding a copy, so its bytes are read when the test runs.
    // It is dereferenced without a check and must not be null.
    const IID* iid;
    // Must be written in lower case, with braces and hyphens, exactly as iid_text formats it. The
    // comparison is character by character, so an upper-case digit would fail even if the
    // identifier were right.
    const char* expected;
};

// One row of the slot table. It holds finished numbers rather than member pointers because each
// interface and signature gives a pointer of a different type, and these could not share one
// array.
struct SlotCase {
    // Used only to label a failure. It is plain text, so a row whose name and member pointer
    // disagree would still be compared, but would be reported under the wrong method.
    const char* method;
    // The position found in our declarations by slot_of, worked out when the table is initialised
    // and therefore before a test body reads it.
    long slot;
    // The published position, counted from 0 over the whole table including the inherited methods.
    // The first method that an interface directly under IUnknown adds is therefore 3, not 0.
    long expected;
};

const IidCase kIids[] = {
    {"ICoreWebView2Environment", &IID_ICoreWebView2Environment, "{b96d755e-0319-4e92-a296-23436f46a1fc}"},
    {"ICoreWebView2Controller", &IID_ICoreWebView2Controller, "{4d00c0d1-9434-4eb6-8078-8697a560334f}"},
    {"ICoreWebView2Controller2", &IID_ICoreWebView2Controller2, "{c979903e-d4ca-4228-92eb-47ee3fa96eab}"},
    {"ICoreWebView2", &IID_ICoreWebView2, "{76eceacb-0462-4d94-ac83-423a6793775e}"},
    {"ICoreWebView2_8", &IID_ICoreWebView2_8, "{e9632730-6e1e-43ab-b7b8-7b2c9e62e094}"},
    {"ICoreWebView2_13", &IID_ICoreWebView2_13, "{f75f09a8-667e-4983-88d6-c8773f315e84}"},
    {"ICoreWebView2Settings", &IID_ICoreWebView2Settings, "{e562e4f0-d7fa-43ac-8d71-c05150499f00}"},
    {"ICoreWebView2Settings3", &IID_ICoreWebView2Settings3, "{fdb5ab74-af33-4854-84f0-0a631deb5eba}"},
    {"ICoreWebView2Profile", &IID_ICoreWebView2Profile, "{79110ad3-cd5d-4373-8bc3-c60658f17a5f}"},
    {"ICoreWebView2Profile2", &IID_ICoreWebView2Profile2, "{fa740d4b-5eae-4344-a8ad-74be31925397}"},
    {"ICoreWebView2WebResourceRequestedEventArgs", &IID_ICoreWebView2WebResourceRequestedEventArgs, "{453e667f-12c7-49d4-be6d-ddbe7956f57a}"},
    {"ICoreWebView2WebResourceRequest", &IID_ICoreWebView2WebResourceRequest, "{97055cd4-512c-4264-8b5f-e3f446cea6a5}"},
    {"ICoreWebView2HttpRequestHeaders", &IID_ICoreWebView2HttpRequestHeaders, "{e86cac0e-5523-465c-b536-8fb9fc8c8c60}"},
    {"ICoreWebView2WebResourceResponse", &IID_ICoreWebView2WebResourceResponse, "{aafcc94f-fa27-48fd-97df-830ef75aaec9}"},
    {"ICoreWebView2WebMessageReceivedEventArgs", &IID_ICoreWebView2WebMessageReceivedEventArgs, "{0f99a40c-e962-4207-9e92-e3d542eff849}"},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs", &IID_ICoreWebView2AcceleratorKeyPressedEventArgs, "{9f760f8a-fb79-42be-9990-7b56900fa9c7}"},
    {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler", &IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, "{4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d}"},
    {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler", &IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, "{6c4819f3-c9b7-4260-8127-c9f5bde7f68c}"},
    {"ICoreWebView2WebResourceRequestedEventHandler", &IID_ICoreWebView2WebResourceRequestedEventHandler, "{ab00b74c-15f1-4646-80e8-e76341d25d71}"},
    {"ICoreWebView2WebMessageReceivedEventHandler", &IID_ICoreWebView2WebMessageReceivedEventHandler, "{57213f19-00e6-49fa-8e07-898ea01ecbd2}"},
    {"ICoreWebView2AcceleratorKeyPressedEventHandler", &IID_ICoreWebView2AcceleratorKeyPressedEventHandler, "{b29c7e28-fa79-41a8-8e44-65811c76dcb2}"},
    {"ICoreWebView2ClearBrowsingDataCompletedHandler", &IID_ICoreWebView2ClearBrowsingDataCompletedHandler, "{e9710a06-1d1d-49b2-8234-226f35846ae5}"},
    {"ICoreWebView2ProcessFailedEventArgs", &IID_ICoreWebView2ProcessFailedEventArgs, "{8155a9a4-1474-4a86-8cae-151b0fa6b8ca}"},
    {"ICoreWebView2ProcessFailedEventHandler", &IID_ICoreWebView2ProcessFailedEventHandler, "{79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1}"},
};
const SlotCase kSlots[] = {
    // ICoreWebView2Environment
    {"ICoreWebView2Environment::QueryInterface", slot_of(query_interface_of<ICoreWebView2Environment>()), 0},
    {"ICoreWebView2Environment::AddRef", slot_of(&ICoreWebView2Environment::AddRef), 1},
    {"ICoreWebView2Environment::Release", slot_of(&ICoreWebView2Environment::Release), 2},
    {"ICoreWebView2Environment::CreateCoreWebView2Controller", slot_of(&ICoreWebView2Environment::CreateCoreWebView2Controller), 3},
    {"ICoreWebView2Environment::CreateWebResourceResponse", slot_of(&ICoreWebView2Environment::CreateWebResourceResponse), 4},
    {"ICoreWebView2Environment::get_BrowserVersionString", slot_of(&ICoreWebView2Environment::get_BrowserVersionString), 5},
    {"ICoreWebView2Environment::add_NewBrowserVersionAvailable", slot_of(&ICoreWebView2Environment::add_NewBrowserVersionAvailable), 6},
    {"ICoreWebView2Environment::remove_NewBrowserVersionAvailable", slot_of(&ICoreWebView2Environment::remove_NewBrowserVersionAvailable), 7},
    // ICoreWebView2Controller
    {"ICoreWebView2Controller::QueryInterface", slot_of(query_interface_of<ICoreWebView2Controller>()), 0},
    {"ICoreWebView2Controller::AddRef", slot_of(&ICoreWebView2Controller::AddRef), 1},
    {"ICoreWebView2Controller::Release", slot_of(&ICoreWebView2Controller::Release), 2},
    {"ICoreWebView2Controller::get_IsVisible", slot_of(&ICoreWebView2Controller::get_IsVisible), 3},
    {"ICoreWebView2Controller::put_IsVisible", slot_of(&ICoreWebView2Controller::put_IsVisible), 4},
    {"ICoreWebView2Controller::get_Bounds", slot_of(&ICoreWebView2Controller::get_Bounds), 5},
    {"ICoreWebView2Controller::put_Bounds", slot_of(&ICoreWebView2Controller::put_Bounds), 6},
    {"ICoreWebView2Controller::get_ZoomFactor", slot_of(&ICoreWebView2Controller::get_ZoomFactor), 7},
    {"ICoreWebView2Controller::put_ZoomFactor", slot_of(&ICoreWebView2Controller::put_ZoomFactor), 8},
    {"ICoreWebView2Controller::add_ZoomFactorChanged", slot_of(&ICoreWebView2Controller::add_ZoomFactorChanged), 9},
    {"ICoreWebView2Controller::remove_ZoomFactorChanged", slot_of(&ICoreWebView2Controller::remove_ZoomFactorChanged), 10},
    {"ICoreWebView2Controller::SetBoundsAndZoomFactor", slot_of(&ICoreWebView2Controller::SetBoundsAndZoomFactor), 11},
    {"ICoreWebView2Controller::MoveFocus", slot_of(&ICoreWebView2Controller::MoveFocus), 12},
    {"ICoreWebView2Controller::add_MoveFocusRequested", slot_of(&ICoreWebView2Controller::add_MoveFocusRequested), 13},
    {"ICoreWebView2Controller::remove_MoveFocusRequested", slot_of(&ICoreWebView2Controller::remove_MoveFocusRequested), 14},
    {"ICoreWebView2Controller::add_GotFocus", slot_of(&ICoreWebView2Controller::add_GotFocus), 15},
    {"ICoreWebView2Controller::remove_GotFocus", slot_of(&ICoreWebView2Controller::remove_GotFocus), 16},
    {"ICoreWebView2Controller::add_LostFocus", slot_of(&ICoreWebView2Controller::add_LostFocus), 17},
    {"ICoreWebView2Controller::remove_LostFocus", slot_of(&ICoreWebView2Controller::remove_LostFocus), 18},
    {"ICoreWebView2Controller::add_AcceleratorKeyPressed", slot_of(&ICoreWebView2Controller::add_AcceleratorKeyPressed), 19},
    {"ICoreWebView2Controller::remove_AcceleratorKeyPressed", slot_of(&ICoreWebView2Controller::remove_AcceleratorKeyPressed), 20},
    {"ICoreWebView2Controller::get_ParentWindow", slot_of(&ICoreWebView2Controller::get_ParentWindow), 21},
    {"ICoreWebView2Controller::put_ParentWindow", slot_of(&ICoreWebView2Controller::put_ParentWindow), 22},
    {"ICoreWebView2Controller::NotifyParentWindowPositionChanged", slot_of(&ICoreWebView2Controller::NotifyParentWindowPositionChanged), 23},
    {"ICoreWebView2Controller::Close", slot_of(&ICoreWebView2Controller::Close), 24},
    {"ICoreWebView2Controller::get_CoreWebView2", slot_of(&ICoreWebView2Controller::get_CoreWebView2), 25},
    // ICoreWebView2Controller2
    {"ICoreWebView2Controller2::QueryInterface", slot_of(query_interface_of<ICoreWebView2Controller2>()), 0},
    {"ICoreWebView2Controller2::AddRef", slot_of(&ICoreWebView2Controller2::AddRef), 1},
    {"ICoreWebView2Controller2::Release", slot_of(&ICoreWebView2Controller2::Release), 2},
    {"ICoreWebView2Controller2::get_DefaultBackgroundColor", slot_of(&ICoreWebView2Controller2::get_DefaultBackgroundColor), 26},
    {"ICoreWebView2Controller2::put_DefaultBackgroundColor", slot_of(&ICoreWebView2Controller2::put_DefaultBackgroundColor), 27},
    // ICoreWebView2
    {"ICoreWebView2::QueryInterface", slot_of(query_interface_of<ICoreWebView2>()), 0},
    {"ICoreWebView2::AddRef", slot_of(&ICoreWebView2::AddRef), 1},
    {"ICoreWebView2::Release", slot_of(&ICoreWebView2::Release), 2},
    {"ICoreWebView2::get_Settings", slot_of(&ICoreWebView2::get_Settings), 3},
    {"ICoreWebView2::get_Source", slot_of(&ICoreWebView2::get_Source), 4},
    {"ICoreWebView2::Navigate", slot_of(&ICoreWebView2::Navigate), 5},
    {"ICoreWebView2::NavigateToString", slot_of(&ICoreWebView2::NavigateToString), 6},
    {"ICoreWebView2::add_NavigationStarting", slot_of(&ICoreWebView2::add_NavigationStarting), 7},
    {"ICoreWebView2::remove_NavigationStarting", slot_of(&ICoreWebView2::remove_NavigationStarting), 8},
    {"ICoreWebView2::add_ContentLoading", slot_of(&ICoreWebView2::add_ContentLoading), 9},
    {"ICoreWebView2::remove_ContentLoading", slot_of(&ICoreWebView2::remove_ContentLoading), 10},
    {"ICoreWebView2::add_SourceChanged", slot_of(&ICoreWebView2::add_SourceChanged), 11},
    {"ICoreWebView2::remove_SourceChanged", slot_of(&ICoreWebView2::remove_SourceChanged), 12},
    {"ICoreWebView2::add_HistoryChanged", slot_of(&ICoreWebView2::add_HistoryChanged), 13},
    {"ICoreWebView2::remove_HistoryChanged", slot_of(&ICoreWebView2::remove_HistoryChanged), 14},
    {"ICoreWebView2::add_NavigationCompleted", slot_of(&ICoreWebView2::add_NavigationCompleted), 15},
    {"ICoreWebView2::remove_NavigationCompleted", slot_of(&ICoreWebView2::remove_NavigationCompleted), 16},
    {"ICoreWebView2::add_FrameNavigationStarting", slot_of(&ICoreWebView2::add_FrameNavigationStarting), 17},
    {"ICoreWebView2::remove_FrameNavigationStarting", slot_of(&ICoreWebView2::remove_FrameNavigationStarting), 18},
    {"ICoreWebView2::add_FrameNavigationCompleted", slot_of(&ICoreWebView2::add_FrameNavigationCompleted), 19},
    {"ICoreWebView2::remove_FrameNavigationCompleted", slot_of(&ICoreWebView2::remove_FrameNavigationCompleted), 20},
    {"ICoreWebView2::add_ScriptDialogOpening", slot_of(&ICoreWebView2::add_ScriptDialogOpening), 21},
    {"ICoreWebView2::remove_ScriptDialogOpening", slot_of(&ICoreWebView2::remove_ScriptDialogOpening), 22},
    {"ICoreWebView2::add_PermissionRequested", slot_of(&ICoreWebView2::add_PermissionRequested), 23},
    {"ICoreWebView2::remove_PermissionRequested", slot_of(&ICoreWebView2::remove_PermissionRequested), 24},
    {"ICoreWebView2::add_ProcessFailed", slot_of(&ICoreWebView2::add_ProcessFailed), 25},
    {"ICoreWebView2::remove_ProcessFailed", slot_of(&ICoreWebView2::remove_ProcessFailed), 26},
    {"ICoreWebView2::AddScriptToExecuteOnDocumentCreated", slot_of(&ICoreWebView2::AddScriptToExecuteOnDocumentCreated), 27},
    {"ICoreWebView2::RemoveScriptToExecuteOnDocumentCreated", slot_of(&ICoreWebView2::RemoveScriptToExecuteOnDocumentCreated), 28},
    {"ICoreWebView2::ExecuteScript", slot_of(&ICoreWebView2::ExecuteScript), 29},
    {"ICoreWebView2::CapturePreview", slot_of(&ICoreWebView2::CapturePreview), 30},
    {"ICoreWebView2::Reload", slot_of(&ICoreWebView2::Reload), 31},
    {"ICoreWebView2::PostWebMessageAsJson", slot_of(&ICoreWebView2::PostWebMessageAsJson), 32},
    {"ICoreWebView2::PostWebMessageAsString", slot_of(&ICoreWebView2::PostWebMessageAsString), 33},
    {"ICoreWebView2::add_WebMessageReceived", slot_of(&ICoreWebView2::add_WebMessageReceived), 34},
    {"ICoreWebView2::remove_WebMessageReceived", slot_of(&ICoreWebView2::remove_WebMessageReceived), 35},
    {"ICoreWebView2::CallDevToolsProtocolMethod", slot_of(&ICoreWebView2::CallDevToolsProtocolMethod), 36},
    {"ICoreWebView2::get_BrowserProcessId", slot_of(&ICoreWebView2::get_BrowserProcessId), 37},
    {"ICoreWebView2::get_CanGoBack", slot_of(&ICoreWebView2::get_CanGoBack), 38},
    {"ICoreWebView2::get_CanGoForward", slot_of(&ICoreWebView2::get_CanGoForward), 39},
    {"ICoreWebView2::GoBack", slot_of(&ICoreWebView2::GoBack), 40},
    {"ICoreWebView2::GoForward", slot_of(&ICoreWebView2::GoForward), 41},
    {"ICoreWebView2::GetDevToolsProtocolEventReceiver", slot_of(&ICoreWebView2::GetDevToolsProtocolEventReceiver), 42},
    {"ICoreWebView2::Stop", slot_of(&ICoreWebView2::Stop), 43},
    {"ICoreWebView2::add_NewWindowRequested", slot_of(&ICoreWebView2::add_NewWindowRequested), 44},
    {"ICoreWebView2::remove_NewWindowRequested", slot_of(&ICoreWebView2::remove_NewWindowRequested), 45},
    {"ICoreWebView2::add_DocumentTitleChanged", slot_of(&ICoreWebView2::add_DocumentTitleChanged), 46},
    {"ICoreWebView2::remove_DocumentTitleChanged", slot_of(&ICoreWebView2::remove_DocumentTitleChanged), 47},
    {"ICoreWebView2::get_DocumentTitle", slot_of(&ICoreWebView2::get_DocumentTitle), 48},
    {"ICoreWebView2::AddHostObjectToScript", slot_of(&ICoreWebView2::AddHostObjectToScript), 49},
    {"ICoreWebView2::RemoveHostObjectFromScript", slot_of(&ICoreWebView2::RemoveHostObjectFromScript), 50},
    {"ICoreWebView2::OpenDevToolsWindow", slot_of(&ICoreWebView2::OpenDevToolsWindow), 51},
    {"ICoreWebView2::add_ContainsFullScreenElementChanged", slot_of(&ICoreWebView2::add_ContainsFullScreenElementChanged), 52},
    {"ICoreWebView2::remove_ContainsFullScreenElementChanged", slot_of(&ICoreWebView2::remove_ContainsFullScreenElementChanged), 53},
    {"ICoreWebView2::get_ContainsFullScreenElement", slot_of(&ICoreWebView2::get_ContainsFullScreenElement), 54},
    {"ICoreWebView2::add_WebResourceRequested", slot_of(&ICoreWebView2::add_WebResourceRequested), 55},
    {"ICoreWebView2::remove_WebResourceRequested", slot_of(&ICoreWebView2::remove_WebResourceRequested), 56},
    {"ICoreWebView2::AddWebResourceRequestedFilter", slot_of(&ICoreWebView2::AddWebResourceRequestedFilter), 57},
    {"ICoreWebView2::RemoveWebResourceRequestedFilter", slot_of(&ICoreWebView2::RemoveWebResourceRequestedFilter), 58},
    {"ICoreWebView2::add_WindowCloseRequested", slot_of(&ICoreWebView2::add_WindowCloseRequested), 59},
    {"ICoreWebView2::remove_WindowCloseRequested", slot_of(&ICoreWebView2::remove_WindowCloseRequested), 60},
    // ICoreWebView2_8
    {"ICoreWebView2_8::QueryInterface", slot_of(query_interface_of<ICoreWebView2_8>()), 0},
    {"ICoreWebView2_8::AddRef", slot_of(&ICoreWebView2_8::AddRef), 1},
    {"ICoreWebView2_8::Release", slot_of(&ICoreWebView2_8::Release), 2},
    {"ICoreWebView2_8::add_IsMutedChanged", slot_of(&ICoreWebView2_8::add_IsMutedChanged), 81},
    {"ICoreWebView2_8::remove_IsMutedChanged", slot_of(&ICoreWebView2_8::remove_IsMutedChanged), 82},
    {"ICoreWebView2_8::get_IsMuted", slot_of(&ICoreWebView2_8::get_IsMuted), 83},
    {"ICoreWebView2_8::put_IsMuted", slot_of(&ICoreWebView2_8::put_IsMuted), 84},
    {"ICoreWebView2_8::add_IsDocumentPlayingAudioChanged", slot_of(&ICoreWebView2_8::add_IsDocumentPlayingAudioChanged), 85},
    {"ICoreWebView2_8::remove_IsDocumentPlayingAudioChanged", slot_of(&ICoreWebView2_8::remove_IsDocumentPlayingAudioChanged), 86},
    {"ICoreWebView2_8::get_IsDocumentPlayingAudio", slot_of(&ICoreWebView2_8::get_IsDocumentPlayingAudio), 87},
    // ICoreWebView2_13
    {"ICoreWebView2_13::QueryInterface", slot_of(query_interface_of<ICoreWebView2_13>()), 0},
    {"ICoreWebView2_13::AddRef", slot_of(&ICoreWebView2_13::AddRef), 1},
    {"ICoreWebView2_13::Release", slot_of(&ICoreWebView2_13::Release), 2},
    {"ICoreWebView2_13::get_Profile", slot_of(&ICoreWebView2_13::get_Profile), 105},
    // ICoreWebView2Settings
    {"ICoreWebView2Settings::QueryInterface", slot_of(query_interface_of<ICoreWebView2Settings>()), 0},
    {"ICoreWebView2Settings::AddRef", slot_of(&ICoreWebView2Settings::AddRef), 1},
    {"ICoreWebView2Settings::Release", slot_of(&ICoreWebView2Settings::Release), 2},
    {"ICoreWebView2Settings::get_IsScriptEnabled", slot_of(&ICoreWebView2Settings::get_IsScriptEnabled), 3},
    {"ICoreWebView2Settings::put_IsScriptEnabled", slot_of(&ICoreWebView2Settings::put_IsScriptEnabled), 4},
    {"ICoreWebView2Settings::get_IsWebMessageEnabled", slot_of(&ICoreWebView2Settings::get_IsWebMessageEnabled), 5},
    {"ICoreWebView2Settings::put_IsWebMessageEnabled", slot_of(&ICoreWebView2Settings::put_IsWebMessageEnabled), 6},
    {"ICoreWebView2Settings::get_AreDefaultScriptDialogsEnabled", slot_of(&ICoreWebView2Settings::get_AreDefaultScriptDialogsEnabled), 7},
    {"ICoreWebView2Settings::put_AreDefaultScriptDialogsEnabled", slot_of(&ICoreWebView2Settings::put_AreDefaultScriptDialogsEnabled), 8},
    {"ICoreWebView2Settings::get_IsStatusBarEnabled", slot_of(&ICoreWebView2Settings::get_IsStatusBarEnabled), 9},
    {"ICoreWebView2Settings::put_IsStatusBarEnabled", slot_of(&ICoreWebView2Settings::put_IsStatusBarEnabled), 10},
    {"ICoreWebView2Settings::get_AreDevToolsEnabled", slot_of(&ICoreWebView2Settings::get_AreDevToolsEnabled), 11},
    {"ICoreWebView2Settings::put_AreDevToolsEnabled", slot_of(&ICoreWebView2Settings::put_AreDevToolsEnabled), 12},
    {"ICoreWebView2Settings::get_AreDefaultContextMenusEnabled", slot_of(&ICoreWebView2Settings::get_AreDefaultContextMenusEnabled), 13},
    {"ICoreWebView2Settings::put_AreDefaultContextMenusEnabled", slot_of(&ICoreWebView2Settings::put_AreDefaultContextMenusEnabled), 14},
    {"ICoreWebView2Settings::get_AreHostObjectsAllowed", slot_of(&ICoreWebView2Settings::get_AreHostObjectsAllowed), 15},
    {"ICoreWebView2Settings::put_AreHostObjectsAllowed", slot_of(&ICoreWebView2Settings::put_AreHostObjectsAllowed), 16},
    {"ICoreWebView2Settings::get_IsZoomControlEnabled", slot_of(&ICoreWebView2Settings::get_IsZoomControlEnabled), 17},
    {"ICoreWebView2Settings::put_IsZoomControlEnabled", slot_of(&ICoreWebView2Settings::put_IsZoomControlEnabled), 18},
    {"ICoreWebView2Settings::get_IsBuiltInErrorPageEnabled", slot_of(&ICoreWebView2Settings::get_IsBuiltInErrorPageEnabled), 19},
    {"ICoreWebView2Settings::put_IsBuiltInErrorPageEnabled", slot_of(&ICoreWebView2Settings::put_IsBuiltInErrorPageEnabled), 20},
    // ICoreWebView2Settings3
    {"ICoreWebView2Settings3::QueryInterface", slot_of(query_interface_of<ICoreWebView2Settings3>()), 0},
    {"ICoreWebView2Settings3::AddRef", slot_of(&ICoreWebView2Settings3::AddRef), 1},
    {"ICoreWebView2Settings3::Release", slot_of(&ICoreWebView2Settings3::Release), 2},
    {"ICoreWebView2Settings3::get_AreBrowserAcceleratorKeysEnabled", slot_of(&ICoreWebView2Settings3::get_AreBrowserAcceleratorKeysEnabled), 23},
    {"ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled", slot_of(&ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled), 24},
    // ICoreWebView2Profile
    {"ICoreWebView2Profile::QueryInterface", slot_of(query_interface_of<ICoreWebView2Profile>()), 0},
    {"ICoreWebView2Profile::AddRef", slot_of(&ICoreWebView2Profile::AddRef), 1},
    {"ICoreWebView2Profile::Release", slot_of(&ICoreWebView2Profile::Release), 2},
    {"ICoreWebView2Profile::get_ProfileName", slot_of(&ICoreWebView2Profile::get_ProfileName), 3},
    {"ICoreWebView2Profile::get_IsInPrivateModeEnabled", slot_of(&ICoreWebView2Profile::get_IsInPrivateModeEnabled), 4},
    {"ICoreWebView2Profile::get_ProfilePath", slot_of(&ICoreWebView2Profile::get_ProfilePath), 5},
    {"ICoreWebView2Profile::get_DefaultDownloadFolderPath", slot_of(&ICoreWebView2Profile::get_DefaultDownloadFolderPath), 6},
    {"ICoreWebView2Profile::put_DefaultDownloadFolderPath", slot_of(&ICoreWebView2Profile::put_DefaultDownloadFolderPath), 7},
    {"ICoreWebView2Profile::get_PreferredColorScheme", slot_of(&ICoreWebView2Profile::get_PreferredColorScheme), 8},
    {"ICoreWebView2Profile::put_PreferredColorScheme", slot_of(&ICoreWebView2Profile::put_PreferredColorScheme), 9},
    // ICoreWebView2Profile2
    {"ICoreWebView2Profile2::QueryInterface", slot_of(query_interface_of<ICoreWebView2Profile2>()), 0},
    {"ICoreWebView2Profile2::AddRef", slot_of(&ICoreWebView2Profile2::AddRef), 1},
    {"ICoreWebView2Profile2::Release", slot_of(&ICoreWebView2Profile2::Release), 2},
    {"ICoreWebView2Profile2::ClearBrowsingData", slot_of(&ICoreWebView2Profile2::ClearBrowsingData), 10},
    {"ICoreWebView2Profile2::ClearBrowsingDataInTimeRange", slot_of(&ICoreWebView2Profile2::ClearBrowsingDataInTimeRange), 11},
    {"ICoreWebView2Profile2::ClearBrowsingDataAll", slot_of(&ICoreWebView2Profile2::ClearBrowsingDataAll), 12},
    // ICoreWebView2WebResourceRequestedEventArgs
    {"ICoreWebView2WebResourceRequestedEventArgs::QueryInterface", slot_of(query_interface_of<ICoreWebView2WebResourceRequestedEventArgs>()), 0},
    {"ICoreWebView2WebResourceRequestedEventArgs::AddRef", slot_of(&ICoreWebView2WebResourceRequestedEventArgs::AddRef), 1},
    {"ICoreWebView2WebResourceRequestedEventArgs::Release", slot_of(&ICoreWebView2WebResourceRequestedEventArgs::Release), 2},
    {"ICoreWebView2WebResourceRequestedEventArgs::get_Request", slot_of(&ICoreWebView2WebResourceRequestedEventArgs::get_Request), 3},
    {"ICoreWebView2WebResourceRequestedEventArgs::get_Response", slot_of(&ICoreWebView2WebResourceRequestedEventArgs::get_Response), 4},
    {"ICoreWebView2WebResourceRequestedEventArgs::put_Response", slot_of(&ICoreWebView2WebResourceRequestedEventArgs::put_Response), 5},
    {"ICoreWebView2WebResourceRequestedEventArgs::GetDeferral", slot_of(&ICoreWebView2WebResourceRequestedEventArgs::GetDeferral), 6},
    {"ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext", slot_of(&ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext), 7},
    // ICoreWebView2WebResourceRequest
    {"ICoreWebView2WebResourceRequest::QueryInterface", slot_of(query_interface_of<ICoreWebView2WebResourceRequest>()), 0},
    {"ICoreWebView2WebResourceRequest::AddRef", slot_of(&ICoreWebView2WebResourceRequest::AddRef), 1},
    {"ICoreWebView2WebResourceRequest::Release", slot_of(&ICoreWebView2WebResourceRequest::Release), 2},
    {"ICoreWebView2WebResourceRequest::get_Uri", slot_of(&ICoreWebView2WebResourceRequest::get_Uri), 3},
    {"ICoreWebView2WebResourceRequest::put_Uri", slot_of(&ICoreWebView2WebResourceRequest::put_Uri), 4},
    {"ICoreWebView2WebResourceRequest::get_Method", slot_of(&ICoreWebView2WebResourceRequest::get_Method), 5},
    {"ICoreWebView2WebResourceRequest::put_Method", slot_of(&ICoreWebView2WebResourceRequest::put_Method), 6},
    {"ICoreWebView2WebResourceRequest::get_Content", slot_of(&ICoreWebView2WebResourceRequest::get_Content), 7},
    {"ICoreWebView2WebResourceRequest::put_Content", slot_of(&ICoreWebView2WebResourceRequest::put_Content), 8},
    {"ICoreWebView2WebResourceRequest::get_Headers", slot_of(&ICoreWebView2WebResourceRequest::get_Headers), 9},
    // ICoreWebView2HttpRequestHeaders
    {"ICoreWebView2HttpRequestHeaders::QueryInterface", slot_of(query_interface_of<ICoreWebView2HttpRequestHeaders>()), 0},
    {"ICoreWebView2HttpRequestHeaders::AddRef", slot_of(&ICoreWebView2HttpRequestHeaders::AddRef), 1},
    {"ICoreWebView2HttpRequestHeaders::Release", slot_of(&ICoreWebView2HttpRequestHeaders::Release), 2},
    {"ICoreWebView2HttpRequestHeaders::GetHeader", slot_of(&ICoreWebView2HttpRequestHeaders::GetHeader), 3},
    {"ICoreWebView2HttpRequestHeaders::GetHeaders", slot_of(&ICoreWebView2HttpRequestHeaders::GetHeaders), 4},
    {"ICoreWebView2HttpRequestHeaders::Contains", slot_of(&ICoreWebView2HttpRequestHeaders::Contains), 5},
    {"ICoreWebView2HttpRequestHeaders::SetHeader", slot_of(&ICoreWebView2HttpRequestHeaders::SetHeader), 6},
    {"ICoreWebView2HttpRequestHeaders::RemoveHeader", slot_of(&ICoreWebView2HttpRequestHeaders::RemoveHeader), 7},
    {"ICoreWebView2HttpRequestHeaders::GetIterator", slot_of(&ICoreWebView2HttpRequestHeaders::GetIterator), 8},
    // ICoreWebView2WebResourceResponse
    {"ICoreWebView2WebResourceResponse::QueryInterface", slot_of(query_interface_of<ICoreWebView2WebResourceResponse>()), 0},
    {"ICoreWebView2WebResourceResponse::AddRef", slot_of(&ICoreWebView2WebResourceResponse::AddRef), 1},
    {"ICoreWebView2WebResourceResponse::Release", slot_of(&ICoreWebView2WebResourceResponse::Release), 2},
    {"ICoreWebView2WebResourceResponse::get_Content", slot_of(&ICoreWebView2WebResourceResponse::get_Content), 3},
    {"ICoreWebView2WebResourceResponse::put_Content", slot_of(&ICoreWebView2WebResourceResponse::put_Content), 4},
    {"ICoreWebView2WebResourceResponse::get_Headers", slot_of(&ICoreWebView2WebResourceResponse::get_Headers), 5},
    {"ICoreWebView2WebResourceResponse::get_StatusCode", slot_of(&ICoreWebView2WebResourceResponse::get_StatusCode), 6},
    {"ICoreWebView2WebResourceResponse::put_StatusCode", slot_of(&ICoreWebView2WebResourceResponse::put_StatusCode), 7},
    {"ICoreWebView2WebResourceResponse::get_ReasonPhrase", slot_of(&ICoreWebView2WebResourceResponse::get_ReasonPhrase), 8},
    {"ICoreWebView2WebResourceResponse::put_ReasonPhrase", slot_of(&ICoreWebView2WebResourceResponse::put_ReasonPhrase), 9},
    // ICoreWebView2WebMessageReceivedEventArgs
    {"ICoreWebView2WebMessageReceivedEventArgs::QueryInterface", slot_of(query_interface_of<ICoreWebView2WebMessageReceivedEventArgs>()), 0},
    {"ICoreWebView2WebMessageReceivedEventArgs::AddRef", slot_of(&ICoreWebView2WebMessageReceivedEventArgs::AddRef), 1},
    {"ICoreWebView2WebMessageReceivedEventArgs::Release", slot_of(&ICoreWebView2WebMessageReceivedEventArgs::Release), 2},
    {"ICoreWebView2WebMessageReceivedEventArgs::get_Source", slot_of(&ICoreWebView2WebMessageReceivedEventArgs::get_Source), 3},
    {"ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson", slot_of(&ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson), 4},
    {"ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString", slot_of(&ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString), 5},
    // ICoreWebView2AcceleratorKeyPressedEventArgs
    {"ICoreWebView2AcceleratorKeyPressedEventArgs::QueryInterface", slot_of(query_interface_of<ICoreWebView2AcceleratorKeyPressedEventArgs>()), 0},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs::AddRef", slot_of(&ICoreWebView2AcceleratorKeyPressedEventArgs::AddRef), 1},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs::Release", slot_of(&ICoreWebView2AcceleratorKeyPressedEventArgs::Release), 2},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs::get_KeyEventKind", slot_of(&ICoreWebView2AcceleratorKeyPressedEventArgs::get_KeyEventKind), 3},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs::get_VirtualKey", slot_of(&ICoreWebView2AcceleratorKeyPressedEventArgs::get_VirtualKey), 4},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs::get_KeyEventLParam", slot_of(&ICoreWebView2AcceleratorKeyPressedEventArgs::get_KeyEventLParam), 5},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs::get_PhysicalKeyStatus", slot_of(&ICoreWebView2AcceleratorKeyPressedEventArgs::get_PhysicalKeyStatus), 6},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs::get_Handled", slot_of(&ICoreWebView2AcceleratorKeyPressedEventArgs::get_Handled), 7},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs::put_Handled", slot_of(&ICoreWebView2AcceleratorKeyPressedEventArgs::put_Handled), 8},
    // ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler
    {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::QueryInterface", slot_of(query_interface_of<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>()), 0},
    {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::AddRef", slot_of(&ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::AddRef), 1},
    {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Release", slot_of(&ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Release), 2},
    {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke", slot_of(&ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke), 3},
    // ICoreWebView2CreateCoreWebView2ControllerCompletedHandler
    {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::QueryInterface", slot_of(query_interface_of<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>()), 0},
    {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::AddRef", slot_of(&ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::AddRef), 1},
    {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::Release", slot_of(&ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::Release), 2},
    {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::Invoke", slot_of(&ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::Invoke), 3},
    // ICoreWebView2WebResourceRequestedEventHandler
    {"ICoreWebView2WebResourceRequestedEventHandler::QueryInterface", slot_of(query_interface_of<ICoreWebView2WebResourceRequestedEventHandler>()), 0},
    {"ICoreWebView2WebResourceRequestedEventHandler::AddRef", slot_of(&ICoreWebView2WebResourceRequestedEventHandler::AddRef), 1},
    {"ICoreWebView2WebResourceRequestedEventHandler::Release", slot_of(&ICoreWebView2WebResourceRequestedEventHandler::Release), 2},
    {"ICoreWebView2WebResourceRequestedEventHandler::Invoke", slot_of(&ICoreWebView2WebResourceRequestedEventHandler::Invoke), 3},
    // ICoreWebView2WebMessageReceivedEventHandler
    {"ICoreWebView2WebMessageReceivedEventHandler::QueryInterface", slot_of(query_interface_of<ICoreWebView2WebMessageReceivedEventHandler>()), 0},
    {"ICoreWebView2WebMessageReceivedEventHandler::AddRef", slot_of(&ICoreWebView2WebMessageReceivedEventHandler::AddRef), 1},
    {"ICoreWebView2WebMessageReceivedEventHandler::Release", slot_of(&ICoreWebView2WebMessageReceivedEventHandler::Release), 2},
    {"ICoreWebView2WebMessageReceivedEventHandler::Invoke", slot_of(&ICoreWebView2WebMessageReceivedEventHandler::Invoke), 3},
    // ICoreWebView2AcceleratorKeyPressedEventHandler
    {"ICoreWebView2AcceleratorKeyPressedEventHandler::QueryInterface", slot_of(query_interface_of<ICoreWebView2AcceleratorKeyPressedEventHandler>()), 0},
    {"ICoreWebView2AcceleratorKeyPressedEventHandler::AddRef", slot_of(&ICoreWebView2AcceleratorKeyPressedEventHandler::AddRef), 1},
    {"ICoreWebView2AcceleratorKeyPressedEventHandler::Release", slot_of(&ICoreWebView2AcceleratorKeyPressedEventHandler::Release), 2},
    {"ICoreWebView2AcceleratorKeyPressedEventHandler::Invoke", slot_of(&ICoreWebView2AcceleratorKeyPressedEventHandler::Invoke), 3},
    // ICoreWebView2ClearBrowsingDataCompletedHandler
    {"ICoreWebView2ClearBrowsingDataCompletedHandler::QueryInterface", slot_of(query_interface_of<ICoreWebView2ClearBrowsingDataCompletedHandler>()), 0},
    {"ICoreWebView2ClearBrowsingDataCompletedHandler::AddRef", slot_of(&ICoreWebView2ClearBrowsingDataCompletedHandler::AddRef), 1},
    {"ICoreWebView2ClearBrowsingDataCompletedHandler::Release", slot_of(&ICoreWebView2ClearBrowsingDataCompletedHandler::Release), 2},
    {"ICoreWebView2ClearBrowsingDataCompletedHandler::Invoke", slot_of(&ICoreWebView2ClearBrowsingDataCompletedHandler::Invoke), 3},
    // ICoreWebView2ExecuteScriptCompletedHandler
    {"ICoreWebView2ExecuteScriptCompletedHandler::Invoke", slot_of(&ICoreWebView2ExecuteScriptCompletedHandler::Invoke), 3},
    // ICoreWebView2ProcessFailedEventArgs and its handler
    {"ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind", slot_of(&ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind), 3},
    {"ICoreWebView2ProcessFailedEventHandler::Invoke", slot_of(&ICoreWebView2ProcessFailedEventHandler::Invoke), 3},
};

// Runs each row of kIids through iid_text. The rows are independent of one another, so their order
// in the table doesn't matter.
TEST(WebView2Abi, EveryInterfaceIdentifierMatches) {
    // The loop takes rows by reference and gets its bounds from the array, so a new row is tested
    // without any change here.
    for (const IidCase& c : kIids) {
        // EXPECT_EQ records a failure and carries on, so one run lists all the wrong identifiers
        // instead of stopping at the first. The left side is a std::string, which makes this a
        // comparison of contents and not of pointers.
        EXPECT_EQ(iid_text(*c.iid), c.expected) << c.name;
    }
}

// Compares the numbers prepared in kSlots. No interface object is created and no method is called,
// so the runtime isn't needed for this check.
TEST(WebView2Abi, EverySlotMatches) {
    // One method missing or added in a declaration shifts all that follow it, also in the derived
    // interfaces, and so produces a run of failures. Since rows are in slot order within each
    // interface, the first failure reported is the place to look.
    for (const SlotCase& c : kSlots) {
        // Swapped neighbours show up as a pair of failures. If GoBack and GoForward changed
        // places, their rows would report 41 against 40 and 40 against 41. This matters most for
        // methods with the same signature, where the compiler has nothing to object to.
        EXPECT_EQ(c.slot, c.expected) << c.method;
    }
}

// Slot numbers alone don't prove that one interface can stand in for another: a declaration that
// copied its base's methods instead of deriving from it could have the same table. The checks here
// cover the inheritance itself, at compile time, and then a few inherited methods at run time.
TEST(WebView2Abi, ChainsDeriveAsPublished) {
    // This base supplies QueryInterface, AddRef and Release in slots 0 to 2, which is why
    // CreateCoreWebView2Controller is expected at 3.
    static_assert(std::is_base_of_v<IUnknown, ICoreWebView2Environment>);
    // The base fills slots 0 to 25, so the two methods added by ICoreWebView2Controller2 land at
    // 26 and 27.
    static_assert(std::is_base_of_v<ICoreWebView2Controller, ICoreWebView2Controller2>);
    // is_base_of also accepts indirect bases, so this holds through the whole chain. It lets a
    // pointer to ICoreWebView2_8 be used wherever an ICoreWebView2 is expected, with slots 0 to 60
    // unchanged.
    static_assert(std::is_base_of_v<ICoreWebView2, ICoreWebView2_8>);
    // Names the nearest link as well, since the check above would still pass if ICoreWebView2_8
    // derived straight from ICoreWebView2. In that case add_IsMutedChanged would fall to slot 61
    // instead of 81.
    static_assert(std::is_base_of_v<ICoreWebView2_7, ICoreWebView2_8>);
    // Makes the mute and audio methods in slots 81 to 87 callable through an ICoreWebView2_13
    // pointer.
    static_assert(std::is_base_of_v<ICoreWebView2_8, ICoreWebView2_13>);
    // ICoreWebView2_8 ends at slot 87 and get_Profile is expected at 105, so the interfaces from
    // ICoreWebView2_9 to ICoreWebView2_12 have to account for the 17 slots from 88 to 104. They
    // need entries even if our code calls none of them.
    static_assert(std::is_base_of_v<ICoreWebView2_12, ICoreWebView2_13>);
    // ICoreWebView2Settings ends at slot 20 and ICoreWebView2Settings3 begins at 23. The link
    // between them fills 21 and 22, and without it the accelerator-key methods would sit two slots
    // too early.
    static_assert(std::is_base_of_v<ICoreWebView2Settings2, ICoreWebView2Settings3>);
    // ICoreWebView2Profile ends at slot 9, which puts ClearBrowsingData at 10.
    static_assert(std::is_base_of_v<ICoreWebView2Profile, ICoreWebView2Profile2>);
    // The inherited methods keep their slots in the derived interfaces.
    EXPECT_EQ(slot_of(&ICoreWebView2Controller2::get_CoreWebView2), 25);
    // Reaches from the last interface of the chain back to the first. Name lookup finds the base's
    // method unless a derived interface declares the same name with a different signature. Such a
    // declaration would hide the base's method and take a new slot further down, and this check
    // would then report that later number.
    EXPECT_EQ(slot_of(&ICoreWebView2_13::Navigate), 5);
    // Covers a method that enters in the middle of the chain: ICoreWebView2_8 adds it, and the
    // interfaces derived from that one must leave it at the same position.
    EXPECT_EQ(slot_of(&ICoreWebView2_13::put_IsMuted), 84);
    // Two derivation steps separate this method from the interface named here, with the additions
    // of ICoreWebView2Settings2 placed after it.
    EXPECT_EQ(slot_of(&ICoreWebView2Settings3::put_IsZoomControlEnabled), 18);
    // Slot 3 is the first one after IUnknown's methods, so this would catch anything placed ahead
    // of the inherited profile methods.
    EXPECT_EQ(slot_of(&ICoreWebView2Profile2::get_ProfileName), 3);
}

// These constants cross the interface as bare integers. A wrong one is still a valid argument to
// the compiler and would merely ask the runtime for something else, or make us misread what it
// reports.
TEST(WebView2Abi, EnumerationValuesMatch) {
    struct EnumCase {
        const char* name;
        // The enumerators convert to long implicitly because they belong to unscoped enumerations,
        // which allows constants of different enumeration types to share one array. Turning one
        // into an enum class would stop the table from compiling.
        long value;
        long expected;
    };
    // The key event kinds count up from 0, while the browsing data kinds are single bits that can
    // be combined with OR: cookies and disk cache together give 0x40 | 0x100 = 0x140. The kinds
    // with ALL in their names are bits of their own, not sums of the rows above them.
    // ALL_DOM_STORAGE is 0x20, whereas the five kinds before it would combine to 0x1f.
    const EnumCase cases[] = {
        {"WEB_RESOURCE_CONTEXT_ALL", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, 0},
        {"MOVE_FOCUS_REASON_PROGRAMMATIC", COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC, 0},
        {"KEY_EVENT_KIND_KEY_DOWN", COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 0},
        {"KEY_EVENT_KIND_KEY_UP", COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP, 1},
        {"KEY_EVENT_KIND_SYSTEM_KEY_DOWN", COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, 2},
        {"KEY_EVENT_KIND_SYSTEM_KEY_UP", COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP, 3},
        {"BROWSING_DATA_KINDS_FILE_SYSTEMS", COREWEBVIEW2_BROWSING_DATA_KINDS_FILE_SYSTEMS, 0x1},
        {"BROWSING_DATA_KINDS_INDEXED_DB", COREWEBVIEW2_BROWSING_DATA_KINDS_INDEXED_DB, 0x2},
        {"BROWSING_DATA_KINDS_LOCAL_STORAGE", COREWEBVIEW2_BROWSING_DATA_KINDS_LOCAL_STORAGE, 0x4},
        {"BROWSING_DATA_KINDS_WEB_SQL", COREWEBVIEW2_BROWSING_DATA_KINDS_WEB_SQL, 0x8},
        {"BROWSING_DATA_KINDS_CACHE_STORAGE", COREWEBVIEW2_BROWSING_DATA_KINDS_CACHE_STORAGE, 0x10},
        {"BROWSING_DATA_KINDS_ALL_DOM_STORAGE", COREWEBVIEW2_BROWSING_DATA_KINDS_ALL_DOM_STORAGE, 0x20},
        {"BROWSING_DATA_KINDS_COOKIES", COREWEBVIEW2_BROWSING_DATA_KINDS_COOKIES, 0x40},
        {"BROWSING_DATA_KINDS_ALL_SITE", COREWEBVIEW2_BROWSING_DATA_KINDS_ALL_SITE, 0x80},
        {"BROWSING_DATA_KINDS_DISK_CACHE", COREWEBVIEW2_BROWSING_DATA_KINDS_DISK_CACHE, 0x100},
    };
    // As with the other tables, a mismatch doesn't end the loop, so shifted values in one
    // enumeration are all reported together.
    for (const EnumCase& c : cases) {
        EXPECT_EQ(c.value, c.expected) << c.name;
    }
    // The values above don't settle how wide the type is, and both sides of a call must agree on
    // that too. Four bytes is the size of a plain int. If our type were narrower, the runtime
    // would write past our variable when returning a value through a pointer.
    static_assert(sizeof(COREWEBVIEW2_WEB_RESOURCE_CONTEXT) == 4);
    // Giving the enumeration a smaller underlying type in the header would leave its value 0
    // correct and be caught only by this size check.
    static_assert(sizeof(COREWEBVIEW2_MOVE_FOCUS_REASON) == 4);
    // get_KeyEventKind reports through this type, so the variable receiving the result must have
    // room for all four bytes.
    static_assert(sizeof(COREWEBVIEW2_KEY_EVENT_KIND) == 4);
    // The flags are passed as one combined 32-bit value. The highest one tested, 0x100, already
    // needs more than one byte.
    static_assert(sizeof(COREWEBVIEW2_BROWSING_DATA_KINDS) == 4);
}

// Sizes and offsets are constants, so a wrong layout breaks the build rather than failing a test
// run. Offsets are checked as well as sizes because two fields of equal size can change places
// without altering the total.
TEST(WebView2Abi, StructureLayoutsMatch) {
    // The token is handed back by the add_ methods and passed by value to the matching remove_
    // methods, so its size affects how the argument travels: in a 32-bit build it occupies two
    // stack words.
    static_assert(sizeof(EventRegistrationToken) == 8);
    // The size alone would also accept an unsigned value or two 32-bit halves. Together with the
    // check above, this shows that the single signed value fills the structure, which puts it at
    // offset 0.
    static_assert(std::is_same_v<decltype(EventRegistrationToken::value), int64_t>);
    // Four one-byte channels with no padding. Channels declared as int would make it 16 bytes and
    // change how put_DefaultBackgroundColor receives it.
    static_assert(sizeof(COREWEBVIEW2_COLOR) == 4);
    // Alpha comes first in memory. The four channels have the same type, so only the offsets
    // reveal a different order. With A = 255, R = 1, G = 2 and B = 3, the bytes must read ff 01 02
    // 03.
    static_assert(offsetof(COREWEBVIEW2_COLOR, A) == 0);
    // Red directly follows alpha. Declaring the fields in R, G, B, A order would still give 4
    // bytes in total, but would turn an opaque colour into one with the wrong transparency.
    static_assert(offsetof(COREWEBVIEW2_COLOR, R) == 1);
    static_assert(offsetof(COREWEBVIEW2_COLOR, G) == 2);
    // Blue is the last byte, and 3 + 1 equals the total size, so nothing follows it.
    static_assert(offsetof(COREWEBVIEW2_COLOR, B) == 3);
    // Six fields of four bytes each. The four yes-or-no fields are Windows BOOLs, which are ints.
    // Declared as C++ bool they would take one byte each and the structure would shrink to 8 + 4 =
    // 12 bytes, while the runtime would still fill 24.
    static_assert(sizeof(COREWEBVIEW2_PHYSICAL_KEY_STATUS) == 24);
    // The two counters come first. They have the same width, so exchanging them would go unnoticed
    // by the size check and would swap the repeat count with the scan code.
    static_assert(offsetof(COREWEBVIEW2_PHYSICAL_KEY_STATUS, RepeatCount) == 0);
    static_assert(offsetof(COREWEBVIEW2_PHYSICAL_KEY_STATUS, ScanCode) == 4);
    // From here the flags follow at steps of four, which confirms the width of each one: with
    // one-byte flags, IsMenuKeyDown would be at 9 instead of 12.
    static_assert(offsetof(COREWEBVIEW2_PHYSICAL_KEY_STATUS, IsExtendedKey) == 8);
    static_assert(offsetof(COREWEBVIEW2_PHYSICAL_KEY_STATUS, IsMenuKeyDown) == 12);
    // This flag and its neighbours are of the same type, so a reordering would compile and simply
    // report one key state under the name of another.
    static_assert(offsetof(COREWEBVIEW2_PHYSICAL_KEY_STATUS, WasKeyDown) == 16);
    // The last field ends at 20 + 4 = 24, which matches the size above and leaves no padding at
    // the end.
    static_assert(offsetof(COREWEBVIEW2_PHYSICAL_KEY_STATUS, IsKeyReleased) == 20);
    using Expected = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                              ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
    // Compares the whole function type: return type, parameter order and calling convention. A
    // pointer filled by casting an address looked up in a library gets no check from the compiler,
    // so a mismatch would surface only at the call. In 32-bit x86 builds the convention is part of
    // the type, and a wrong one would leave the stack unbalanced; 64-bit Windows has a single
    // standard convention, so there it makes no difference.
    static_assert(std::is_same_v<CreateCoreWebView2EnvironmentWithOptionsFn, Expected>);
    // Everything above was settled when the file compiled, so the body has no run-time check of
    // its own. This states the success explicitly and keeps the layouts listed as a test in the
    // results.
    SUCCEED();
}

}  // namespace

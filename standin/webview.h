// The stand-in web view: one object implementing ICoreWebView2_13 that answers QueryInterface
// for ICoreWebView2, ICoreWebView2_8 and ICoreWebView2_13 with the same pointer. Methods that
// only hold their slot record the call and return E_NOTIMPL.
#pragma once

#include "standin/com_object.h"
#include "standin/session.h"

class StandInSettings;
class StandInProfile;

class StandInWebView final : public StandInObject<ICoreWebView2_13> {
public:
    explicit StandInWebView(SessionPtr session);
    ~StandInWebView() override;

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
    STANDIN_PLACEHOLDER(get_Source)
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    STANDIN_PLACEHOLDER(NavigateToString)
    STANDIN_PLACEHOLDER(add_NavigationStarting)
    STANDIN_PLACEHOLDER(remove_NavigationStarting)
    STANDIN_PLACEHOLDER(add_ContentLoading)
    STANDIN_PLACEHOLDER(remove_ContentLoading)
    STANDIN_PLACEHOLDER(add_SourceChanged)
    STANDIN_PLACEHOLDER(remove_SourceChanged)
    STANDIN_PLACEHOLDER(add_HistoryChanged)
    STANDIN_PLACEHOLDER(remove_HistoryChanged)
    STANDIN_PLACEHOLDER(add_NavigationCompleted)
    STANDIN_PLACEHOLDER(remove_NavigationCompleted)
    STANDIN_PLACEHOLDER(add_FrameNavigationStarting)
    STANDIN_PLACEHOLDER(remove_FrameNavigationStarting)
    STANDIN_PLACEHOLDER(add_FrameNavigationCompleted)
    STANDIN_PLACEHOLDER(remove_FrameNavigationCompleted)
    STANDIN_PLACEHOLDER(add_ScriptDialogOpening)
    STANDIN_PLACEHOLDER(remove_ScriptDialogOpening)
    STANDIN_PLACEHOLDER(add_PermissionRequested)
    STANDIN_PLACEHOLDER(remove_PermissionRequested)
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* eventHandler,
                                                EventRegistrationToken* token) override;
    STANDIN_PLACEHOLDER(remove_ProcessFailed)
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
    STANDIN_PLACEHOLDER(RemoveScriptToExecuteOnDocumentCreated)
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
    STANDIN_PLACEHOLDER(CapturePreview)
    HRESULT STDMETHODCALLTYPE Reload() override;
    STANDIN_PLACEHOLDER(PostWebMessageAsJson)
    STANDIN_PLACEHOLDER(PostWebMessageAsString)
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                     EventRegistrationToken* token) override;
    STANDIN_PLACEHOLDER(remove_WebMessageReceived)
    STANDIN_PLACEHOLDER(CallDevToolsProtocolMethod)
    STANDIN_PLACEHOLDER(get_BrowserProcessId)
    STANDIN_PLACEHOLDER(get_CanGoBack)
    STANDIN_PLACEHOLDER(get_CanGoForward)
    STANDIN_PLACEHOLDER(GoBack)
    STANDIN_PLACEHOLDER(GoForward)
    STANDIN_PLACEHOLDER(GetDevToolsProtocolEventReceiver)
    STANDIN_PLACEHOLDER(Stop)
    STANDIN_PLACEHOLDER(add_NewWindowRequested)
    STANDIN_PLACEHOLDER(remove_NewWindowRequested)
    STANDIN_PLACEHOLDER(add_DocumentTitleChanged)
    STANDIN_PLACEHOLDER(remove_DocumentTitleChanged)
    STANDIN_PLACEHOLDER(get_DocumentTitle)
    STANDIN_PLACEHOLDER(AddHostObjectToScript)
    STANDIN_PLACEHOLDER(RemoveHostObjectFromScript)
    HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override;
    STANDIN_PLACEHOLDER(add_ContainsFullScreenElementChanged)
    STANDIN_PLACEHOLDER(remove_ContainsFullScreenElementChanged)
    STANDIN_PLACEHOLDER(get_ContainsFullScreenElement)
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* eventHandler,
                                                       EventRegistrationToken* token) override;
    STANDIN_PLACEHOLDER(remove_WebResourceRequested)
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
        const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override;
    STANDIN_PLACEHOLDER(RemoveWebResourceRequestedFilter)
    STANDIN_PLACEHOLDER(add_WindowCloseRequested)
    STANDIN_PLACEHOLDER(remove_WindowCloseRequested)
    STANDIN_PLACEHOLDER(ICoreWebView2_2_slot0)
    STANDIN_PLACEHOLDER(ICoreWebView2_2_slot1)
    STANDIN_PLACEHOLDER(ICoreWebView2_2_slot2)
    STANDIN_PLACEHOLDER(ICoreWebView2_2_slot3)
    STANDIN_PLACEHOLDER(ICoreWebView2_2_slot4)
    STANDIN_PLACEHOLDER(ICoreWebView2_2_slot5)
    STANDIN_PLACEHOLDER(ICoreWebView2_2_slot6)
    STANDIN_PLACEHOLDER(ICoreWebView2_3_slot0)
    STANDIN_PLACEHOLDER(ICoreWebView2_3_slot1)
    STANDIN_PLACEHOLDER(ICoreWebView2_3_slot2)
    STANDIN_PLACEHOLDER(ICoreWebView2_3_slot3)
    STANDIN_PLACEHOLDER(ICoreWebView2_3_slot4)
    STANDIN_PLACEHOLDER(ICoreWebView2_4_slot0)
    STANDIN_PLACEHOLDER(ICoreWebView2_4_slot1)
    STANDIN_PLACEHOLDER(ICoreWebView2_4_slot2)
    STANDIN_PLACEHOLDER(ICoreWebView2_4_slot3)
    STANDIN_PLACEHOLDER(ICoreWebView2_5_slot0)
    STANDIN_PLACEHOLDER(ICoreWebView2_5_slot1)
    STANDIN_PLACEHOLDER(ICoreWebView2_6_slot0)
    STANDIN_PLACEHOLDER(ICoreWebView2_7_slot0)
    STANDIN_PLACEHOLDER(add_IsMutedChanged)
    STANDIN_PLACEHOLDER(remove_IsMutedChanged)
    HRESULT STDMETHODCALLTYPE get_IsMuted(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL value) override;
    STANDIN_PLACEHOLDER(add_IsDocumentPlayingAudioChanged)
    STANDIN_PLACEHOLDER(remove_IsDocumentPlayingAudioChanged)
    STANDIN_PLACEHOLDER(get_IsDocumentPlayingAudio)
    STANDIN_PLACEHOLDER(ICoreWebView2_9_slot0)
    STANDIN_PLACEHOLDER(ICoreWebView2_9_slot1)
    STANDIN_PLACEHOLDER(ICoreWebView2_9_slot2)
    STANDIN_PLACEHOLDER(ICoreWebView2_9_slot3)
    STANDIN_PLACEHOLDER(ICoreWebView2_9_slot4)
    STANDIN_PLACEHOLDER(ICoreWebView2_9_slot5)
    STANDIN_PLACEHOLDER(ICoreWebView2_9_slot6)
    STANDIN_PLACEHOLDER(ICoreWebView2_9_slot7)
    STANDIN_PLACEHOLDER(ICoreWebView2_9_slot8)
    STANDIN_PLACEHOLDER(ICoreWebView2_10_slot0)
    STANDIN_PLACEHOLDER(ICoreWebView2_10_slot1)
    STANDIN_PLACEHOLDER(ICoreWebView2_11_slot0)
    STANDIN_PLACEHOLDER(ICoreWebView2_11_slot1)
    STANDIN_PLACEHOLDER(ICoreWebView2_11_slot2)
    STANDIN_PLACEHOLDER(ICoreWebView2_12_slot0)
    STANDIN_PLACEHOLDER(ICoreWebView2_12_slot1)
    STANDIN_PLACEHOLDER(ICoreWebView2_12_slot2)
    HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** value) override;

protected:
    bool answers(REFIID riid) const override;

private:
    SessionPtr session_;
    StandInSettings* settings_ = nullptr;
    StandInProfile* profile_ = nullptr;
    int scriptCounter_ = 0;
};

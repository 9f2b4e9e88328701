// The stand-in web view's settings (ICoreWebView2Settings3) and profile (ICoreWebView2Profile2).
#pragma once

#include "standin/com_object.h"
#include "standin/session.h"

class StandInSettings final : public StandInObject<ICoreWebView2Settings3> {
public:
    StandInSettings() : StandInObject("Settings") {}
    STANDIN_PLACEHOLDER(get_IsScriptEnabled)
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL isScriptEnabled) override;
    STANDIN_PLACEHOLDER(get_IsWebMessageEnabled)
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL isWebMessageEnabled) override;
    STANDIN_PLACEHOLDER(get_AreDefaultScriptDialogsEnabled)
    STANDIN_PLACEHOLDER(put_AreDefaultScriptDialogsEnabled)
    STANDIN_PLACEHOLDER(get_IsStatusBarEnabled)
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL isStatusBarEnabled) override;
    STANDIN_PLACEHOLDER(get_AreDevToolsEnabled)
    STANDIN_PLACEHOLDER(put_AreDevToolsEnabled)
    STANDIN_PLACEHOLDER(get_AreDefaultContextMenusEnabled)
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) override;
    STANDIN_PLACEHOLDER(get_AreHostObjectsAllowed)
    STANDIN_PLACEHOLDER(put_AreHostObjectsAllowed)
    STANDIN_PLACEHOLDER(get_IsZoomControlEnabled)
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) override;
    STANDIN_PLACEHOLDER(get_IsBuiltInErrorPageEnabled)
    STANDIN_PLACEHOLDER(put_IsBuiltInErrorPageEnabled)
    STANDIN_PLACEHOLDER(ICoreWebView2Settings2_slot0)
    STANDIN_PLACEHOLDER(ICoreWebView2Settings2_slot1)
    STANDIN_PLACEHOLDER(get_AreBrowserAcceleratorKeysEnabled)
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) override;

protected:
    bool answers(REFIID riid) const override;

private:
    HRESULT record(const char* method, BOOL value);
};

class StandInProfile final : public StandInObject<ICoreWebView2Profile2> {
public:
    explicit StandInProfile(SessionPtr session) : StandInObject("Profile"), session_(std::move(session)) {}
    STANDIN_PLACEHOLDER(get_ProfileName)
    STANDIN_PLACEHOLDER(get_IsInPrivateModeEnabled)
    STANDIN_PLACEHOLDER(get_ProfilePath)
    STANDIN_PLACEHOLDER(get_DefaultDownloadFolderPath)
    STANDIN_PLACEHOLDER(put_DefaultDownloadFolderPath)
    STANDIN_PLACEHOLDER(get_PreferredColorScheme)
    STANDIN_PLACEHOLDER(put_PreferredColorScheme)
    HRESULT STDMETHODCALLTYPE ClearBrowsingData(COREWEBVIEW2_BROWSING_DATA_KINDS dataKinds,
                                                ICoreWebView2ClearBrowsingDataCompletedHandler* handler) override;
    STANDIN_PLACEHOLDER(ClearBrowsingDataInTimeRange)
    STANDIN_PLACEHOLDER(ClearBrowsingDataAll)

protected:
    bool answers(REFIID riid) const override;

private:
    SessionPtr session_;
};

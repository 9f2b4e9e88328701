// The stand-in controller (ICoreWebView2Controller2): owns the child window and the web view.
#pragma once

#include "standin/com_object.h"
#include "standin/session.h"

// Enough for the pointer member below, so this header does not need standin/webview.h.
class StandInWebView;

// Lives by its reference count. The window and the handlers go at Close or, failing that, in the
// destructor; the web view and the session can outlast both.
class StandInController final : public StandInObject<ICoreWebView2Controller2> {
public:
    // Creates the child window in parent and the web view.
    explicit StandInController(HWND parent);
    ~StandInController() override;

    // The class is created with new, so the pure virtual members it gives no body of its own have
    // to be filled in by this macro.
    STANDIN_PLACEHOLDER(get_IsVisible)
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) override;
    STANDIN_PLACEHOLDER(get_Bounds)
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
    STANDIN_PLACEHOLDER(get_ZoomFactor)
    STANDIN_PLACEHOLDER(put_ZoomFactor)
    STANDIN_PLACEHOLDER(add_ZoomFactorChanged)
    STANDIN_PLACEHOLDER(remove_ZoomFactorChanged)
    STANDIN_PLACEHOLDER(SetBoundsAndZoomFactor)
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
    STANDIN_PLACEHOLDER(add_MoveFocusRequested)
    STANDIN_PLACEHOLDER(remove_MoveFocusRequested)
    STANDIN_PLACEHOLDER(add_GotFocus)
    STANDIN_PLACEHOLDER(remove_GotFocus)
    STANDIN_PLACEHOLDER(add_LostFocus)
    STANDIN_PLACEHOLDER(remove_LostFocus)
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* eventHandler,
                                                        EventRegistrationToken* token) override;
    STANDIN_PLACEHOLDER(remove_AcceleratorKeyPressed)
    STANDIN_PLACEHOLDER(get_ParentWindow)
    STANDIN_PLACEHOLDER(put_ParentWindow)
    STANDIN_PLACEHOLDER(NotifyParentWindowPositionChanged)
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) override;
    STANDIN_PLACEHOLDER(get_DefaultBackgroundColor)
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override;

    // Null after Close, so callers have to test it.
    HWND view() const { return session_->view; }
    // Refers to a member: copy the pointer to keep the session beyond the controller's life.
    const SessionPtr& session() const { return session_; }

protected:
    bool answers(REFIID riid) const override;

private:
    void shut_down();

    SessionPtr session_;
    // Holds one reference from the constructor to the destructor, so get_CoreWebView2 still
    // answers after Close.
    StandInWebView* webview_ = nullptr;
};

/*
 * Turns the host's controller calls into changes of a child window, of the shared session and of
 * the sidecar's page. The controller creates the session, the window and the web view together,
 * and the web view and posted tasks may keep the session longer than the controller lives. Setters
 * therefore record the call first, then update what still exists, testing the window for null.
 * Close and the destructor both go through shut_down, which can run twice.
 */
#include "standin/controller.h"

#include "standin/browser_link.h"
#include "standin/config.h"
#include "standin/handler_watch.h"
#include "standin/view_window.h"
#include "standin/webview.h"

// Each list is empty once it has been moved from, so the second run of shut_down finds nothing and
// releases no handler twice.
void release_session_handlers(StandInSession& session) {
    // Moved out first: a handler's destructor may call back into the runtime.
    auto resources = std::move(session.resourceHandlers);
    auto messages = std::move(session.messageHandlers);
    auto keys = std::move(session.acceleratorHandlers);
    auto failures = std::move(session.processFailedHandlers);
    for (auto* handler : resources) runtime_release(handler);
    for (auto* handler : messages) runtime_release(handler);
    for (auto* handler : keys) runtime_release(handler);
    for (auto* handler : failures) runtime_release(handler);
}

StandInController::StandInController(HWND parent)
    : StandInObject("Controller"), session_(std::make_shared<StandInSession>()) {
    // A plain back pointer, not a reference: the destructor clears it because a posted task can
    // still hold the session afterwards.
    session_->controller = this;
    session_->parent = parent;
    // The window gets a raw session pointer, so it has to be destroyed before the session goes;
    // shut_down sees to that.
    session_->view = create_view_window(parent, session_.get());
    // The new object starts with one reference, which is the controller's own and is given back in
    // the destructor.
    webview_ = new StandInWebView(session_);
}

StandInController::~StandInController() {
    shut_down();
    session_->controller = nullptr;
    webview_->Release();
}

void StandInController::shut_down() {
    // Set before anything is torn down, so that scenario steps still waiting in the message loop
    // stop instead of raising events.
    session_->closed = true;
    // The page is detached while the view window it draws into still exists.
    browser_detach(*session_);
    if (session_->view != nullptr) {
        DestroyWindow(session_->view);
        // The null makes a repeated shut_down skip the window, and likewise any setter called
        // after Close.
        session_->view = nullptr;
    }
    release_session_handlers(*session_);
}

HRESULT StandInController::put_IsVisible(BOOL isVisible) {
    transcript_line(object_name() + ".put_IsVisible " + std::to_string(isVisible ? 1 : 0));
    session_->visible = isVisible != FALSE;
    if (session_->view != nullptr) {
        // SW_SHOWNA shows the window without activating it, so the host keeps its activation.
        ShowWindow(session_->view, session_->visible ? SW_SHOWNA : SW_HIDE);
    }
    browser_visible(*session_, session_->visible);
    return S_OK;
}

HRESULT StandInController::put_Bounds(RECT bounds) {
    transcript_line(object_name() + ".put_Bounds left=" + std::to_string(bounds.left) +
                    " top=" + std::to_string(bounds.top) + " right=" + std::to_string(bounds.right) +
                    " bottom=" + std::to_string(bounds.bottom));
    if (session_->view != nullptr) {
        // The rectangle holds edges while SetWindowPos wants a size: left=10 and right=810 give a
        // width of 800.
        SetWindowPos(session_->view, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                     bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    browser_bounds(*session_, bounds);
    return S_OK;
}

HRESULT StandInController::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    transcript_line(object_name() + ".MoveFocus reason=" + std::to_string(reason));
    if (session_->view != nullptr) {
        SetFocus(session_->view);
    }
    return S_OK;
}

HRESULT StandInController::add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* eventHandler,
                                                     EventRegistrationToken* token) {
    // The handler is named and the call recorded before the arguments are checked, so a refused
    // registration shows in the transcript too.
    const std::string name = watch_handler(eventHandler, "AcceleratorKeyPressed");
    transcript_line(object_name() + ".add_AcceleratorKeyPressed handler=" + name);
    if (eventHandler == nullptr || token == nullptr) {
        return E_INVALIDARG;
    }
    // This reference is held until release_session_handlers drops it.
    runtime_add_ref(eventHandler);
    session_->acceleratorHandlers.push_back(eventHandler);
    token->value = session_->nextToken++;
    return S_OK;
}

HRESULT StandInController::Close() {
    transcript_line(object_name() + ".Close");
    shut_down();
    return S_OK;
}

HRESULT StandInController::get_CoreWebView2(ICoreWebView2** coreWebView2) {
    transcript_line(object_name() + ".get_CoreWebView2");
    if (coreWebView2 == nullptr) {
        return E_POINTER;
    }
    *coreWebView2 = nullptr;
    HRESULT failure = S_OK;
    // Two fail points differ here: get_webview returns its listed error code, while webview_null
    // reports S_OK with a null pointer, a success the host has to check for itself.
    if (fail_at("get_webview", &failure)) {
        return failure;
    }
    if (fail_at("webview_null")) {
        return S_OK;
    }
    // The caller receives its own reference and must release it.
    webview_->AddRef();
    *coreWebView2 = webview_;
    return S_OK;
}

HRESULT StandInController::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) {
    transcript_line(object_name() + ".put_DefaultBackgroundColor A=" + std::to_string(value.A) +
                    " R=" + std::to_string(value.R) + " G=" + std::to_string(value.G) +
                    " B=" + std::to_string(value.B));
    session_->background = value;
    if (session_->view != nullptr) {
        InvalidateRect(session_->view, nullptr, TRUE);
    }
    return S_OK;
}

bool StandInController::answers(REFIID riid) const {
    // Listing no_controller2 makes QueryInterface refuse the newer interface, as a runtime without
    // it would.
    return IsEqualIID(riid, IID_ICoreWebView2Controller) ||
           (IsEqualIID(riid, IID_ICoreWebView2Controller2) && !fail_listed("no_controller2"));
}

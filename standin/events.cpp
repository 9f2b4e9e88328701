/*
 * Raises the runtime's events and plays the scripted scenario. Each raise function takes the next
 * number of its event, wraps the data in an argument object, invokes the session's handlers in the
 * order they were added and records every result. The scenario starts with a session's first
 * navigation and runs as a chain of posted tasks, each playing one step and posting the next. The
 * counters are plain integers without a lock, so events have to be raised on one thread.
 */
#include "standin/events.h"

#include <cstdio>
#include <cwctype>

#include "standin/config.h"
#include "standin/dispatcher.h"
#include "standin/event_args.h"
#include "standin/fault.h"
#include "standin/transcript.h"

namespace {

// Each counter is incremented before use, so the first event after a reset is number 1. The
// numbers tie transcript lines, object names and request files together.
int requestCounter = 0;
int messageCounter = 0;
int keyCounter = 0;
int processFailedCounter = 0;

// Pads to three digits so that file names sort in order: 7 gives "007", while 1000 simply gives
// "1000". The buffer holds any int, at most 11 characters and the null.
std::string numbered(int n) {
    char text[16];
    std::snprintf(text, sizeof(text), "%03d", n);
    return text;
}

// Records how a request ended, in the transcript and in output files. args is null for a request
// that never reached the handlers. An answer with a foreign response shows answered=1 but no
// status, headers or body, and gets only the .txt file.
void write_answer(int n, const std::wstring& uri, bool filtered, const StandInResourceArgs* args) {
    const StandInResponse* response = args != nullptr ? args->response() : nullptr;
    const bool answered = args != nullptr && args->answered();
    std::string summary = "uri=" + narrow(uri) + "\nfiltered=" + (filtered ? "1" : "0") +
                          "\nanswered=" + (answered ? "1" : "0") + "\n";
    std::string line = "answer n=" + std::to_string(n) + " answered=" + (answered ? "1" : "0");
    if (response != nullptr) {
        const std::string headers = narrow(response->headers);
        summary += "status=" + std::to_string(response->status) + "\nreason=" + narrow(response->reason) +
                   "\nheaders=" + quoted_bytes(headers) + "\nbody-bytes=" + std::to_string(response->body.size()) + "\n";
        line += " status=" + std::to_string(response->status) + " reason=" + quoted(response->reason.c_str()) +
                " headers=" + quoted_bytes(headers) + " body-bytes=" + std::to_string(response->body.size());
        // A failed write is ignored: without an output folder the transcript still carries the
        // summary line.
        write_out_file("request-" + numbered(n) + ".headers", headers);
        write_out_file("request-" + numbered(n) + ".body", response->body);
    }
    write_out_file("request-" + numbered(n) + ".txt", summary);
    transcript_line(line);
}

// Declared ahead because play_step and schedule_step call each other.
void play_step(SessionPtr session, size_t index);

void schedule_step(const SessionPtr& session, size_t index, UINT delayMs) {
    // The lambda copies the shared pointer, which keeps the session alive until the task has run,
    // even if the controller is gone by then.
    post_task([session, index]() { play_step(session, index); }, delayMs);
}

// Writes the modifiers into this thread's keyboard state, where GetKeyState finds them when a
// handler asks. They remain set for the steps that follow; a value of 0 lets all of them go.
void set_modifiers(int32_t modifiers) {
    BYTE keys[256];
    // The table is read first so that keys other than the modifiers keep their state.
    GetKeyboardState(keys);
    // 0x80 is the bit that marks a key as down. Each modifier is set as the general key and the
    // left one, with the right one up: Ctrl alone puts 0x80 into VK_CONTROL and VK_LCONTROL and 0
    // into the other seven entries.
    const auto set = [&keys](int vk, bool down) { keys[vk] = down ? 0x80 : 0; };
    set(VK_CONTROL, modifiers & kModifierCtrl);
    set(VK_LCONTROL, modifiers & kModifierCtrl);
    set(VK_RCONTROL, false);
    set(VK_SHIFT, modifiers & kModifierShift);
    set(VK_LSHIFT, modifiers & kModifierShift);
    set(VK_RSHIFT, false);
    set(VK_MENU, modifiers & kModifierAlt);
    set(VK_LMENU, modifiers & kModifierAlt);
    set(VK_RMENU, false);
    SetKeyboardState(keys);
}

// Plays one step and posts the next, so the host's message loop turns between steps. The chain
// ends past the last step or when the web view has closed.
void play_step(SessionPtr session, size_t index) {
    const std::vector<ScenarioStep>& steps = scenario().steps;
    if (index >= steps.size()) {
        transcript_line("scenario done");
        return;
    }
    // Checked at every step, since the host may have closed the controller since the step was
    // posted.
    if (session->closed || session->webview == nullptr) {
        transcript_line("scenario stopped: the web view is closed");
        return;
    }
    const ScenarioStep& step = steps[index];
    UINT delay = 0;
    switch (step.kind) {
    case StepKind::Request:
        raise_resource_request(session, widen(step.text), widen(step.headers),
                               widen(step.method));
        break;
    case StepKind::MessageString:
    case StepKind::MessageJson:
        raise_web_message(session, widen(step.text), step.kind == StepKind::MessageJson);
        break;
    case StepKind::Keys:
        transcript_line("keys ctrl=" + std::to_string((step.value & kModifierCtrl) ? 1 : 0) +
                        " shift=" + std::to_string((step.value & kModifierShift) ? 1 : 0) +
                        " alt=" + std::to_string((step.value & kModifierAlt) ? 1 : 0));
        // A Keys step raises no event itself; it prepares the state for the Key steps after it.
        set_modifiers(step.value);
        break;
    case StepKind::Key:
        raise_accelerator_key(session, static_cast<COREWEBVIEW2_KEY_EVENT_KIND>(step.value),
                              static_cast<UINT>(step.value2));
        break;
    case StepKind::Delay:
        transcript_line("delay " + std::to_string(step.value));
        // The wait is applied to the next step: a value of 500 posts index + 1 after 500 ms, while
        // every other kind posts it without delay.
        delay = static_cast<UINT>(step.value);
        break;
    case StepKind::Quit:
        transcript_line("quit " + std::to_string(step.value));
        // The following step is still posted below, but it runs only if this thread goes on
        // dispatching messages.
        PostQuitMessage(step.value);
        break;
    case StepKind::ProcessFailed:
        raise_process_failed(session, static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(step.value));
        break;
    case StepKind::Fault:
        // value chooses where the fault happens and value2 its kind; Pair uses no kind.
        switch (static_cast<FaultPlace>(step.value)) {
        case FaultPlace::Thread:
            fault_on_own_thread(static_cast<FaultKind>(step.value2));
            break;
        case FaultPlace::Callback:
            // An ordinary string message whose arguments fault on reading, so a handler that does
            // not call TryGetWebMessageAsString never meets the fault.
            raise_web_message(session, L"fault", false, true, static_cast<FaultKind>(step.value2));
            break;
        case FaultPlace::Pair:
            fault_on_two_threads();
            break;
        }
        break;
    }
    schedule_step(session, index + 1, delay);
}

}  // namespace

void reset_event_numbers() {
    requestCounter = 0;
    messageCounter = 0;
    keyCounter = 0;
    processFailedCounter = 0;
}

// Matches the whole address without regard to case. A star stands for any run of characters, even
// none; every other character, the question mark included, stands for itself.
bool filter_matches(const std::wstring& pattern, const std::wstring& uri) {
    // Iterative wildcard match with one backtrack point for the last star.
    size_t p = 0, u = 0, star = std::wstring::npos, mark = 0;
    while (u < uri.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            // The star first takes nothing; mark remembers where its run would have to grow.
            star = p++;
            mark = u;
        } else if (p < pattern.size() && std::towlower(pattern[p]) == std::towlower(uri[u])) {
            ++p;
            ++u;
        } else if (star != std::wstring::npos) {
            // On a mismatch the last star takes one character more and matching resumes behind it.
            // With "*ab" and "aab" the second a fails against b, so u goes back to 1, from where
            // "ab" fits to the end.
            p = star + 1;
            u = ++mark;
        } else {
            return false;
        }
    }
    // Stars left at the end match nothing, so "ab*" accepts "ab".
    while (p < pattern.size() && pattern[p] == L'*') {
        ++p;
    }
    return p == pattern.size();
}

void raise_resource_request(const SessionPtr& session, const std::wstring& uri,
                            const std::wstring& headers, const std::wstring& method) {
    // Counted before the filters are tried, so a request that no filter matches also has its
    // number and its .txt file.
    const int n = ++requestCounter;
    bool filtered = false;
    // A session without filters matches no request.
    for (const std::wstring& pattern : session->filters) {
        filtered = filtered || filter_matches(pattern, uri);
    }
    transcript_line("raise WebResourceRequested n=" + std::to_string(n) + " uri=" + quoted(uri.c_str()) +
                    " filtered=" + (filtered ? "1" : "0") +
                    " handlers=" + std::to_string(session->resourceHandlers.size()));
    if (!filtered || session->webview == nullptr) {
        write_answer(n, uri, filtered, nullptr);
        return;
    }
    auto* request = new StandInRequest("Request#" + std::to_string(n), uri, headers, method);
    auto* args = new StandInResourceArgs("ResourceArgs#" + std::to_string(n), request);
    // The arguments keep the request alive from here on.
    request->Release();
    // The loop walks a copy, because a handler that registers another would change the list being
    // walked. The new handler is first called for the next event.
    const auto handlers = session->resourceHandlers;
    for (ICoreWebView2WebResourceRequestedEventHandler* handler : handlers) {
        // The result is only recorded; a failing handler does not keep the later ones from
        // running.
        const HRESULT hr = handler->Invoke(session->webview, args);
        transcript_line("returned WebResourceRequested n=" + std::to_string(n) + " hr=" + hr_text(hr));
    }
    // Must come before the release below, since write_answer borrows the response that the
    // arguments own.
    write_answer(n, uri, filtered, args);
    args->Release();
}

void raise_web_message(const SessionPtr& session, const std::wstring& message, bool postedAsJson,
                       bool faultOnRead, FaultKind faultKind) {
    const int n = ++messageCounter;
    transcript_line("raise WebMessageReceived n=" + std::to_string(n) + " as=" +
                    (postedAsJson ? "json" : "string") + " message=" + quoted(message.c_str()));
    auto* args = new StandInMessageArgs("MessageArgs#" + std::to_string(n), message, postedAsJson,
                                        faultOnRead, faultKind);
    const auto handlers = session->messageHandlers;
    for (ICoreWebView2WebMessageReceivedEventHandler* handler : handlers) {
        const HRESULT hr = handler->Invoke(session->webview, args);
        transcript_line("returned WebMessageReceived n=" + std::to_string(n) + " hr=" + hr_text(hr));
    }
    args->Release();
}

// The step's kind is passed through unchanged, and the event only informs: the session is not
// closed by it, so the scenario continues.
void raise_process_failed(const SessionPtr& session, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    const int n = ++processFailedCounter;
    transcript_line("raise ProcessFailed n=" + std::to_string(n) + " kind=" + std::to_string(kind));
    auto* args = new StandInProcessFailedArgs("ProcessFailedArgs#" + std::to_string(n), kind);
    const auto handlers = session->processFailedHandlers;
    for (ICoreWebView2ProcessFailedEventHandler* handler : handlers) {
        const HRESULT hr = handler->Invoke(session->webview, args);
        transcript_line("returned ProcessFailed n=" + std::to_string(n) + " hr=" + hr_text(hr));
    }
    args->Release();
}

// Returns whether a handler claimed the key. Unlike the other events, the sender is the controller
// and not the web view, as the handlers are registered there.
bool raise_accelerator_key(const SessionPtr& session, COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtualKey) {
    const int n = ++keyCounter;
    transcript_line("raise AcceleratorKeyPressed n=" + std::to_string(n) + " kind=" + std::to_string(kind) +
                    " vk=" + std::to_string(virtualKey));
    auto* args = new StandInKeyArgs("KeyArgs#" + std::to_string(n), kind, virtualKey);
    const auto handlers = session->acceleratorHandlers;
    for (ICoreWebView2AcceleratorKeyPressedEventHandler* handler : handlers) {
        const HRESULT hr = handler->Invoke(session->controller, args);
        transcript_line("returned AcceleratorKeyPressed n=" + std::to_string(n) + " hr=" + hr_text(hr));
    }
    // Read before the release, which may delete the arguments.
    const bool handled = args->handled();
    args->Release();
    transcript_line("key n=" + std::to_string(n) + (handled ? " handled" : " reached the page"));
    return handled;
}

// Run after a navigation to raise the page's own request, if the scenario asks for it, and to
// start the scenario the first time.
void after_navigation(const SessionPtr& session) {
    // Copied now, because another navigation could change lastUrl before the task runs.
    const std::wstring uri = session->lastUrl;
    if (scenario().navigationRequest) {
        // Posted and not raised here, so the handlers run from the message loop; the session is
        // checked again there because it may have closed meanwhile.
        post_task([session, uri]() {
            if (!session->closed && session->webview != nullptr) {
                raise_resource_request(session, uri);
            }
        });
    }
    // The flag makes the scenario play once per session; later navigations only raise their
    // request.
    if (!session->scenarioStarted) {
        session->scenarioStarted = true;
        schedule_step(session, 0, 0);
    }
}

#include <winsock2.h>
#include <windows.h>

#include "standin/browser_link.h"

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "standin/browser_protocol.h"
#include "standin/config.h"
#include "standin/dispatcher.h"
#include "standin/event_args.h"
#include "standin/events.h"
#include "standin/handler_watch.h"
#include "standin/transcript.h"

// Shared so that a drain in progress can keep it alive. The session owns the link, so the pointer
// back is weak; a strong one would form a cycle. shut() has to run before the last reference is
// dropped, because the reader uses a raw pointer to this object and destroying a joinable
// std::thread terminates the process.
struct BrowserLink : std::enable_shared_from_this<BrowserLink> {
    std::weak_ptr<StandInSession> session;
    SOCKET socket = INVALID_SOCKET;
    std::string address;
    HWND window = nullptr;  // message-only: the reader thread posts to it
    std::thread reader;
    CRITICAL_SECTION lock;  // guards received and lost
    std::deque<ProtocolFrame> received;
    bool lost = false;
    std::string lostReason;
    bool closed = false;
    bool lostReported = false;
    bool draining = false;  // a handler's own message loop (a dialog) must not take frames out of turn
    int requestCounter = 0;
    int clearCounter = 0;
    struct PendingClear {
        ICoreWebView2ClearBrowsingDataCompletedHandler* handler;
        std::string name;
    };
    // Each entry holds a reference to its handler, given back by finish_clear or, without a call,
    // by shut. Ids start at 1.
    std::map<int64_t, PendingClear> clears;
    int executeCounter = 0;
    std::map<int64_t, ICoreWebView2ExecuteScriptCompletedHandler*> executes;

    BrowserLink() { InitializeCriticalSection(&lock); }
    ~BrowserLink() { DeleteCriticalSection(&lock); }

    void send(const std::string& frame);
    void drain();
    void drain_frames();
    void shut();
    void handle(const ProtocolFrame& frame, const SessionPtr& owner);
    void handle_request(const ProtocolFrame& frame, const SessionPtr& owner);
    void finish_clear(int64_t id, HRESULT code);
    void finish_execute(int64_t id, HRESULT code, const std::string& json);
};

namespace {

constexpr UINT WM_APP_BROWSER_FRAMES = WM_APP + 7;
constexpr wchar_t kLinkClass[] = L"VarnholtStandInBrowserLink";

// Winsock errors lie in the Win32 range, so 10061, a refused connection, becomes 0x8007274D.
std::string wsa_hr_text(int error) {
    return hr_text(HRESULT_FROM_WIN32(static_cast<DWORD>(error)));
}

LRESULT CALLBACK link_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP_BROWSER_FRAMES) {
        auto* link = reinterpret_cast<BrowserLink*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (link != nullptr) {
            // Held for the whole drain: a handler may close the controller meanwhile.
            const std::shared_ptr<BrowserLink> held = link->shared_from_this();
            held->drain();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The window belongs to the calling thread, so that thread has to run a message loop for frames to
// be delivered. For a second link RegisterClassExW fails because the class exists, and the window
// is created from the first registration.
HWND make_link_window(BrowserLink* link) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = link_proc;
    wc.hInstance = standin_module();
    wc.lpszClassName = kLinkClass;
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, kLinkClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  standin_module(), nullptr);
    if (window != nullptr) {
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(link));
    }
    return window;
}

// Reads frames until the connection ends; posts each batch to the link's window.
void read_frames(BrowserLink* link, SOCKET socket, HWND window) {
    ProtocolReader reader;
    std::string reason = "closed by the sidecar";
    char buffer[65536];
    for (;;) {
        // Blocks until data arrives. Zero means the other side closed in order, a negative value
        // an error; the shutdown call in shut also ends the wait.
        const int got = recv(socket, buffer, sizeof(buffer), 0);
        if (got <= 0) {
            if (got < 0) {
                reason = "receive failed hr=" + wsa_hr_text(WSAGetLastError());
            }
            break;
        }
        // TCP keeps no frame limits: one receive may bring half a frame or several, so the reader
        // collects bytes and the loop below takes out what is complete.
        reader.feed(buffer, static_cast<size_t>(got));
        ProtocolFrame frame;
        bool any = false;
        while (reader.next(frame)) {
            EnterCriticalSection(&link->lock);
            link->received.push_back(std::move(frame));
            LeaveCriticalSection(&link->lock);
            frame = ProtocolFrame{};
            any = true;
        }
        if (any) {
            PostMessageW(window, WM_APP_BROWSER_FRAMES, 0, 0);
        }
        // Checked after the queueing, so the good frames ahead of a bad one are still delivered.
        if (reader.failed()) {
            reason = "bad frame: " + reader.error();
            break;
        }
    }
    EnterCriticalSection(&link->lock);
    // Set only once the last frame is queued. The post after it wakes the drain even if no frame
    // came with it.
    link->lost = true;
    link->lostReason = reason;
    LeaveCriticalSection(&link->lock);
    PostMessageW(window, WM_APP_BROWSER_FRAMES, 0, 0);
}

// Accepts a bare port, which means this machine, or host:port split at the last colon. At most
// five digits keeps strtoul in range: 65535 passes, while 0, 65536 and 123456 are refused.
// inet_addr reads numeric addresses only, so localhost:4000 fails.
bool parse_address(const std::wstring& value, std::string& host, unsigned short& port) {
    const std::string text = narrow(value);
    const size_t colon = text.rfind(':');
    host = colon == std::string::npos ? "127.0.0.1" : text.substr(0, colon);
    const std::string digits = colon == std::string::npos ? text : text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const unsigned long n = std::strtoul(digits.c_str(), nullptr, 10);
    if (n == 0 || n > 65535) {
        return false;
    }
    port = static_cast<unsigned short>(n);
    return inet_addr(host.c_str()) != INADDR_NONE;
}

// The header block as one string, lines as given (CR LF between).
std::string header_block(const StandInResponse& response) {
    return narrow(response.headers);
}

// The output folder's record of one request, as in the scripted mode.
void write_request_files(int n, const std::wstring& uri, bool filtered, const StandInResponse* response) {
    char stem[32];
    std::snprintf(stem, sizeof(stem), "request-%03d", n);
    std::string summary = "uri=" + narrow(uri) + "\nfiltered=" + (filtered ? "1" : "0") +
                          "\nanswered=" + (response != nullptr ? "1" : "0") + "\n";
    if (response != nullptr) {
        const std::string headers = header_block(*response);
        summary += "status=" + std::to_string(response->status) + "\nreason=" + narrow(response->reason) +
                   "\nheaders=" + quoted_bytes(headers) + "\nbody-bytes=" + std::to_string(response->body.size()) + "\n";
        write_out_file(std::string(stem) + ".headers", headers);
        write_out_file(std::string(stem) + ".body", response->body);
    }
    write_out_file(std::string(stem) + ".txt", summary);
}

}  // namespace

// Blocks until the whole frame is handed over or an error occurs. The socket may take fewer bytes
// than asked, hence the loop, and pieces of at most 1 MiB keep the length within int. Failures go
// to the transcript only; callers get no result.
void BrowserLink::send(const std::string& frame) {
    if (socket == INVALID_SOCKET || closed) {
        return;
    }
    size_t sent = 0;
    while (sent < frame.size()) {
        const size_t chunk = std::min<size_t>(frame.size() - sent, 1u << 20);
        const int n = ::send(socket, frame.data() + sent, static_cast<int>(chunk), 0);
        if (n <= 0) {
            transcript_line("browser send failed hr=" + wsa_hr_text(WSAGetLastError()));
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

void BrowserLink::drain() {
    if (draining) {
        return;  // the outer drain goes on with them once the handler returns
    }
    draining = true;
    drain_frames();
    draining = false;
}

// Repeats until it finds the queue empty. Messages posted while a handler runs its own loop are
// used up by a nested drain that does nothing, so this pass must pick up their frames.
void BrowserLink::drain_frames() {
    for (;;) {
        if (closed) {
            return;
        }
        std::deque<ProtocolFrame> batch;
        bool nowLost = false;
        std::string reason;
        EnterCriticalSection(&lock);
        // Swapping empties the queue at once and frees the lock before any handler runs, so the
        // reader can go on queueing during a slow handler.
        batch.swap(received);
        nowLost = lost;
        reason = lostReason;
        LeaveCriticalSection(&lock);
        if (batch.empty()) {
            // Reached only with an empty queue, so the frames received before the loss are handled
            // first. lostReported limits this to one pass.
            if (nowLost && !lostReported) {
                lostReported = true;
                transcript_line("browser connection lost: " + reason);
                // Pending clears complete with the failure, as they never will otherwise.
                std::vector<int64_t> ids;
                // The ids are copied because finish_clear erases from the map, and a handler may
                // add to it, while a loop over the map would still be running.
                for (const auto& pending : clears) {
                    ids.push_back(pending.first);
                }
                for (const int64_t id : ids) {
                    finish_clear(id, HRESULT_FROM_WIN32(ERROR_CONNECTION_ABORTED));
                }
                std::vector<int64_t> executing;
                for (const auto& pending : executes) {
                    executing.push_back(pending.first);
                }
                for (const int64_t id : executing) {
                    finish_execute(id, HRESULT_FROM_WIN32(ERROR_CONNECTION_ABORTED), "null");
                }
            }
            return;
        }
        const SessionPtr owner = session.lock();
        if (!owner) {
            return;
        }
        // Of several pictures waiting only the newest is worth decoding.
        size_t lastFrame = batch.size();
        for (size_t i = 0; i < batch.size(); ++i) {
            if (field_text(batch[i].header, "type") == "frame") {
                lastFrame = i;
            }
        }
        // With picture, request, picture waiting, the first picture is skipped and the second is
        // shown after the request; the other frames keep their order. closed is tested again each
        // round because a handler may detach the browser.
        for (size_t i = 0; i < batch.size() && !closed; ++i) {
            if (field_text(batch[i].header, "type") == "frame" && i != lastFrame) {
                continue;
            }
            handle(batch[i], owner);
        }
    }
}

void BrowserLink::handle(const ProtocolFrame& frame, const SessionPtr& owner) {
    const std::string type = field_text(frame.header, "type");
    if (type == "request") {
        handle_request(frame, owner);
    } else if (type == "message") {
        if (owner->webview != nullptr && !owner->closed) {
            raise_web_message(owner, widen(field_text(frame.header, "text")), field_flag(frame.header, "json"));
        }
    } else if (type == "frame") {
        if (owner->view != nullptr) {
            browser_view_show(owner->view, frame.payload);
        }
    } else if (type == "cleared") {
        // A missing id becomes -1, which matches nothing since ids start at 1, and a missing hr
        // counts as failure.
        finish_clear(field_integer(frame.header, "id", -1),
                     static_cast<HRESULT>(field_integer(frame.header, "hr", E_FAIL)));
    } else if (type == "executed") {
        finish_execute(field_integer(frame.header, "id", -1), S_OK, field_text(frame.header, "json"));
    } else if (type == "error") {
        transcript_line("browser error " + quoted_bytes(field_text(frame.header, "text")));
    } else {
        transcript_line("browser unknown frame " + quoted_bytes(type));
    }
}

void BrowserLink::handle_request(const ProtocolFrame& frame, const SessionPtr& owner) {
    const int64_t id = field_integer(frame.header, "id", -1);
    const std::wstring uri = widen(field_text(frame.header, "url"));
    const int n = ++requestCounter;
    bool filtered = false;
    for (const std::wstring& pattern : owner->filters) {
        filtered = filtered || filter_matches(pattern, uri);
    }
    transcript_line("browser request n=" + std::to_string(n) + " uri=" + quoted(uri.c_str()) +
                    " method=" + field_text(frame.header, "method") + " filtered=" + (filtered ? "1" : "0") +
                    " handlers=" + std::to_string(owner->resourceHandlers.size()));
    if (!filtered || owner->webview == nullptr || owner->closed) {
        send(ProtocolHeader("continue").add("id", id).frame());
        transcript_line("browser answer n=" + std::to_string(n) + " answered=0");
        write_request_files(n, uri, filtered, nullptr);
        return;
    }
    auto* request = new StandInRequest("Request#b" + std::to_string(n), uri,
                                       widen(field_text(frame.header, "headers")),
                                       widen(field_text(frame.header, "method")));
    auto* args = new StandInResourceArgs("ResourceArgs#b" + std::to_string(n), request);
    request->Release();
    const auto handlers = owner->resourceHandlers;
    for (ICoreWebView2WebResourceRequestedEventHandler* handler : handlers) {
        const HRESULT hr = handler->Invoke(owner->webview, args);
        transcript_line("returned WebResourceRequested n=b" + std::to_string(n) + " hr=" + hr_text(hr));
    }
    const StandInResponse* response = args->response();
    if (response != nullptr && !closed) {
        send(ProtocolHeader("fulfill")
                 .add("id", id)
                 .add("status", response->status)
                 .add("reason", narrow(response->reason))
                 .add("headers", header_block(*response))
                 .frame(response->body));
        transcript_line("browser answer n=" + std::to_string(n) + " answered=1 status=" +
                        std::to_string(response->status) + " body-bytes=" + std::to_string(response->body.size()));
    } else {
        // Unanswered (or answered with a response that is not the runtime's): to the network.
        send(ProtocolHeader("continue").add("id", id).frame());
        transcript_line("browser answer n=" + std::to_string(n) + " answered=0");
    }
    write_request_files(n, uri, filtered, closed ? nullptr : response);
    args->Release();
}

// Completes a pending clear once. The entry leaves the map before Invoke, so a handler that
// detaches the browser, or a second completion with the same id, finds nothing and the reference
// is released a single time. An unknown id is ignored.
void BrowserLink::finish_clear(int64_t id, HRESULT code) {
    const auto it = clears.find(id);
    if (it == clears.end()) {
        return;
    }
    const PendingClear clear = it->second;
    clears.erase(it);
    transcript_line("invoke " + clear.name + " errorCode=" + hr_text(code));
    const HRESULT hr = clear.handler->Invoke(code);
    transcript_line("returned " + clear.name + " hr=" + hr_text(hr));
    runtime_release(clear.handler);
}

// Works as finish_clear does. An execute sent without a handler has no entry, so its reply ends at
// the lookup.
void BrowserLink::finish_execute(int64_t id, HRESULT code, const std::string& json) {
    const auto it = executes.find(id);
    if (it == executes.end()) {
        return;
    }
    ICoreWebView2ExecuteScriptCompletedHandler* handler = it->second;
    executes.erase(it);
    transcript_line("invoke ExecuteScriptCompleted id=" + std::to_string(id) + " errorCode=" +
                    hr_text(code) + " result=" + quoted_bytes(json));
    const HRESULT hr = handler->Invoke(code, widen(json).c_str());
    transcript_line("returned ExecuteScriptCompleted id=" + std::to_string(id) + " hr=" + hr_text(hr));
    handler->Release();
}

// The order matters. The close frame goes out before closed is set, as send refuses after that.
// Shutting the socket down wakes the reader from recv, and the join ensures that it uses neither
// this object nor the window any more before the window is destroyed. It must not run on the
// reader, which cannot join itself. Handlers still pending are released without being invoked.
void BrowserLink::shut() {
    if (closed) {
        return;
    }
    send(ProtocolHeader("close").frame());
    closed = true;
    if (socket != INVALID_SOCKET) {
        shutdown(socket, SD_BOTH);
        closesocket(socket);
        socket = INVALID_SOCKET;
    }
    if (reader.joinable()) {
        reader.join();
    }
    if (window != nullptr) {
        DestroyWindow(window);
        window = nullptr;
    }
    // Moved to a local first, so that a release which leads back into this link finds no clears
    // left. The clear is needed because a moved-from map is only valid, not certainly empty.
    auto pending = std::move(clears);
    clears.clear();
    for (auto& [id, clear] : pending) {
        runtime_release(clear.handler);
    }
    auto executing = std::move(executes);
    executes.clear();
    for (auto& [id, handler] : executing) {
        handler->Release();
    }
}

// Returns S_OK both when no browser is configured and when one is connected; session->browser
// tells them apart. A failure leaves that field untouched.
HRESULT browser_attach_if_wanted(const SessionPtr& session) {
    const std::wstring setting = environment_value(L"VARNHOLT_STANDIN_BROWSER");
    if (setting.empty()) {
        return S_OK;
    }
    std::string host;
    unsigned short port = 0;
    if (!parse_address(setting, host, port)) {
        transcript_line("browser config error: VARNHOLT_STANDIN_BROWSER=" + quoted(setting.c_str()) +
                        " is not a port or 127.0.0.1:port");
        return E_INVALIDARG;
    }
    WSADATA wsa;
    // Winsock counts these calls per process: a success needs one WSACleanup, made below when the
    // connection fails and otherwise in browser_detach.
    const int started = WSAStartup(MAKEWORD(2, 2), &wsa);
    if (started != 0) {
        transcript_line("browser WSAStartup failed hr=" + wsa_hr_text(started));
        return HRESULT_FROM_WIN32(static_cast<DWORD>(started));
    }
    auto link = std::make_shared<BrowserLink>();
    link->session = session;
    link->address = host + ":" + std::to_string(port);
    link->socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = inet_addr(host.c_str());
    if (link->socket == INVALID_SOCKET ||
        connect(link->socket, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0) {
        const int error = WSAGetLastError();
        transcript_line("browser connect " + link->address + " failed hr=" + wsa_hr_text(error));
        if (link->socket != INVALID_SOCKET) {
            closesocket(link->socket);
            link->socket = INVALID_SOCKET;
        }
        WSACleanup();
        return HRESULT_FROM_WIN32(static_cast<DWORD>(error));
    }
    // Turns off Nagle's delay, so small frames such as mouse moves leave at once.
    BOOL noDelay = TRUE;
    setsockopt(link->socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
    // The window comes first because the reader posts to it. The thread gets socket and window by
    // value, so it never reads members that shut changes.
    link->window = make_link_window(link.get());
    link->reader = std::thread(read_frames, link.get(), link->socket, link->window);

    // Pictures in the screen's pixels: the page is laid out at the screen's scale.
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    const double scale = dpi > 0 ? dpi / 96.0 : 1.0;
    const std::string open = ProtocolHeader("open").add("width", 0).add("height", 0).add("scale", scale).frame();
    session->browser = link;
    link->send(open);
    transcript_line("browser connected " + link->address + " dpi=" + std::to_string(dpi));
    if (session->view != nullptr) {
        browser_view_attach(session->view, session.get());
    }
    return S_OK;
}

void browser_detach(StandInSession& session) {
    // Taken out of the session first, so calls made while it shuts down find no link. The local
    // keeps the object alive until shut has joined the reader.
    const std::shared_ptr<BrowserLink> link = std::move(session.browser);
    session.browser.reset();
    if (!link) {
        return;
    }
    if (session.view != nullptr) {
        browser_view_detach(session.view);
    }
    link->shut();
    WSACleanup();
    transcript_line("browser disconnected");
}

void browser_navigate(StandInSession& session, const std::wstring& uri) {
    if (session.browser) {
        session.browser->send(ProtocolHeader("navigate").add("url", narrow(uri)).frame());
    }
}

void browser_reload(StandInSession& session) {
    if (session.browser) {
        session.browser->send(ProtocolHeader("reload").frame());
    }
}

void browser_add_script(StandInSession& session, const std::wstring& script) {
    if (session.browser) {
        session.browser->send(ProtocolHeader("add-script").frame(narrow(script)));
    }
}

void browser_execute_script(StandInSession& session, const std::wstring& script,
                            ICoreWebView2ExecuteScriptCompletedHandler* handler) {
    if (!session.browser) {
        return;
    }
    BrowserLink& link = *session.browser;
    ProtocolHeader header("execute");
    if (handler != nullptr) {
        // The entry is in place before the frame leaves, so the reply can find it. The reference
        // is held until finish_execute or shut.
        const int id = ++link.executeCounter;
        handler->AddRef();
        link.executes[id] = handler;
        header.add("id", id);
    }
    link.send(header.frame(narrow(script)));
}

// Only the size is sent: a rectangle from 10,20 to 810,620 becomes 800 by 600.
void browser_bounds(StandInSession& session, const RECT& bounds) {
    if (session.browser) {
        session.browser->send(ProtocolHeader("bounds")
                                  .add("width", static_cast<int>(bounds.right - bounds.left))
                                  .add("height", static_cast<int>(bounds.bottom - bounds.top))
                                  .frame());
    }
}

void browser_visible(StandInSession& session, bool visible) {
    if (session.browser) {
        session.browser->send(ProtocolHeader("visible").add("value", visible).frame());
    }
}

void browser_muted(StandInSession& session, bool muted) {
    if (session.browser) {
        session.browser->send(ProtocolHeader("muted").add("value", muted).frame());
    }
}

// S_OK means only that the request was taken; the result comes through the handler later. On
// E_UNEXPECTED no reference is taken and the handler is not called.
HRESULT browser_clear(StandInSession& session, COREWEBVIEW2_BROWSING_DATA_KINDS kinds,
                      ICoreWebView2ClearBrowsingDataCompletedHandler* handler, const std::string& name) {
    if (!session.browser || handler == nullptr) {
        return E_UNEXPECTED;
    }
    BrowserLink& link = *session.browser;
    const int id = ++link.clearCounter;
    runtime_add_ref(handler);
    link.clears[id] = BrowserLink::PendingClear{handler, name};
    link.send(ProtocolHeader("clear").add("id", id).add("kinds", static_cast<int64_t>(kinds)).frame());
    bool lost = false;
    // Looked at after the entry is stored, so no loss slips through: one that comes later finds
    // the entry in drain_frames, one already reported is caught here. If both complete it, the
    // second finds the id gone.
    EnterCriticalSection(&link.lock);
    lost = link.lost;
    LeaveCriticalSection(&link.lock);
    if (lost) {
        // Never answered now: completes with the failure from the message loop.
        std::weak_ptr<BrowserLink> weak = link.shared_from_this();
        post_task([weak, id]() {
            if (auto held = weak.lock()) {
                held->finish_clear(id, HRESULT_FROM_WIN32(ERROR_CONNECTION_ABORTED));
            }
        });
    }
    return S_OK;
}

void browser_send_mouse(StandInSession& session, const char* action, int x, int y, const char* button, int delta) {
    if (session.browser) {
        ProtocolHeader header("mouse");
        header.add("action", action).add("x", x).add("y", y).add("button", button);
        if (delta != 0) {
            header.add("delta", delta);
        }
        session.browser->send(header.frame());
    }
}

// Sends the virtual-key code as a plain number: Enter pressed gives action down and vk 13.
void browser_send_key(StandInSession& session, bool down, UINT virtualKey) {
    if (session.browser) {
        session.browser->send(
            ProtocolHeader("key").add("action", down ? "down" : "up").add("vk", static_cast<int>(virtualKey)).frame());
    }
}

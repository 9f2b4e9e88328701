#include "standin/transcript.h"

#include <cstdio>
#include <vector>

#include "standin/event_args.h"
#include "webview/webview2.h"

namespace {

std::wstring transcriptPath;

}  // namespace

void transcript_open_from_environment() {
    transcriptPath = environment_value(L"VARNHOLT_STANDIN_TRANSCRIPT");
}

void transcript_line(const std::string& line) {
    if (transcriptPath.empty()) {
        return;
    }
    // Opened for each line, so nothing stays open between calls: a test may read, move or
    // delete the file at any time. FILE_APPEND_DATA alone makes every write land at the end.
    HANDLE file = CreateFileW(transcriptPath.c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

std::wstring environment_value(const wchar_t* name) {
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) {
        return {};
    }
    return std::wstring(buffer.data(), length);
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                            size, nullptr, nullptr);
    }
    return out;
}

std::wstring widen(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
    std::wstring out(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    }
    return out;
}

std::string quoted_bytes(const std::string& bytes) {
    std::string out = "\"";
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                char hex[8];
                std::snprintf(hex, sizeof(hex), "\\x%02X", byte);
                out += hex;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

std::string quoted(const wchar_t* text) {
    if (text == nullptr) {
        return "null";
    }
    return quoted_bytes(narrow(text));
}

std::string hr_text(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

std::string iid_name(REFIID iid) {
    struct Known {
        const IID* iid;
        const char* name;
    };
    static const Known known[] = {
        {&IID_IUnknown, "IUnknown"},
        {&IID_ICoreWebView2Environment, "ICoreWebView2Environment"},
        {&IID_ICoreWebView2Controller, "ICoreWebView2Controller"},
        {&IID_ICoreWebView2Controller2, "ICoreWebView2Controller2"},
        {&IID_ICoreWebView2, "ICoreWebView2"},
        {&IID_ICoreWebView2_8, "ICoreWebView2_8"},
        {&IID_ICoreWebView2_13, "ICoreWebView2_13"},
        {&IID_ICoreWebView2Settings, "ICoreWebView2Settings"},
        {&IID_ICoreWebView2Settings3, "ICoreWebView2Settings3"},
        {&IID_ICoreWebView2Profile, "ICoreWebView2Profile"},
        {&IID_ICoreWebView2Profile2, "ICoreWebView2Profile2"},
        {&IID_ICoreWebView2WebResourceRequestedEventArgs, "ICoreWebView2WebResourceRequestedEventArgs"},
        {&IID_ICoreWebView2WebResourceRequest, "ICoreWebView2WebResourceRequest"},
        {&IID_ICoreWebView2HttpRequestHeaders, "ICoreWebView2HttpRequestHeaders"},
        {&IID_ICoreWebView2WebResourceResponse, "ICoreWebView2WebResourceResponse"},
        {&IID_ICoreWebView2WebMessageReceivedEventArgs, "ICoreWebView2WebMessageReceivedEventArgs"},
        {&IID_ICoreWebView2AcceleratorKeyPressedEventArgs, "ICoreWebView2AcceleratorKeyPressedEventArgs"},
        {&IID_ICoreWebView2ProcessFailedEventArgs, "ICoreWebView2ProcessFailedEventArgs"},
        {&IID_StandInResponse, "StandInResponse"},
    };
    for (const Known& k : known) {
        if (IsEqualIID(iid, *k.iid)) {
            return k.name;
        }
    }
    char text[40];
    std::snprintf(text, sizeof(text), "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                  static_cast<unsigned long>(iid.Data1), iid.Data2, iid.Data3, iid.Data4[0],
                  iid.Data4[1], iid.Data4[2], iid.Data4[3], iid.Data4[4], iid.Data4[5],
                  iid.Data4[6], iid.Data4[7]);
    return text;
}

// Reads and answers the launcher's message box from another process of the same Wine desktop,
// for the tests that drive VarnholtDesktop.exe from Python.
// Usage: dialog_probe.exe yes|no|ok [timeout-ms] [--out file]: prints key=value lines (found,
// text with line breaks as \n, owner_class, buttons, icon_rect as left,top,right,bottom) to the
// file, else to stdout. dialog_probe.exe command <id>: posts WM_COMMAND <id> to the main window,
// as its menus do. Exit code 0 when it found the box (or posted the command), 3 otherwise (1 is
// left to Wine: see winharness.run).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "webview/dialog_watch.h"

namespace {

std::string utf8(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        if (c == L'\n') {
            out += "\\n";
        } else if (c == L'\r') {
            out += "\\r";
        } else if (c == L'\\') {
            out += "\\\\";
        } else {
            char buffer[8] = {};
            const int n = WideCharToMultiByte(CP_UTF8, 0, &c, 1, buffer, sizeof buffer, nullptr, nullptr);
            out.append(buffer, n > 0 ? n : 0);
        }
    }
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        return 2;
    }
    if (_wcsicmp(argv[1], L"command") == 0 && argc == 3) {
        HWND mainWindow = FindWindowW(L"VarnholtDesktopWindowClass", nullptr);
        return mainWindow != nullptr &&
                       PostMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(_wtoi(argv[2]), 0), 0)
                   ? 0
                   : 3;
    }
    UINT answer = IDOK;
    if (_wcsicmp(argv[1], L"yes") == 0) {
        answer = IDYES;
    } else if (_wcsicmp(argv[1], L"no") == 0) {
        answer = IDNO;
    }
    DWORD timeout = 15000;
    const wchar_t* outPath = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (wcscmp(argv[i], L"--out") == 0 && i + 1 < argc) {
            outPath = argv[++i];
        } else {
            timeout = static_cast<DWORD>(_wtoi(argv[i]));
        }
    }
    const DialogSeen seen = answer_dialog(answer, timeout);
    std::string report = std::string("found=") + (seen.found ? "1" : "0") + "\n";
    report += "text=" + utf8(seen.text) + "\n";
    report += "owner_class=" + utf8(seen.ownerClass) + "\n";
    std::wstring buttons;
    for (const std::wstring& b : seen.buttons) {
        buttons += (buttons.empty() ? L"" : L"|") + b;
    }
    report += "buttons=" + utf8(buttons) + "\n";
    char rect[96];
    snprintf(rect, sizeof rect, "icon_rect=%ld,%ld,%ld,%ld\n", seen.iconRect.left, seen.iconRect.top,
             seen.iconRect.right, seen.iconRect.bottom);
    report += rect;
    FILE* out = outPath != nullptr ? _wfopen(outPath, L"wb") : stdout;
    if (out != nullptr) {
        fwrite(report.data(), 1, report.size(), out);
        if (out != stdout) {
            fclose(out);
        }
    }
    return seen.found ? 0 : 3;
}

// Finds the launcher's message boxes by their caption, reads them and answers them, from another
// thread of the test or from another process on the same Wine desktop.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct DialogSeen {
    bool found = false;
    HWND owner = nullptr;
    std::wstring ownerClass;
    std::wstring text;                 // the message text (static control without SS_ICON)
    std::vector<std::wstring> buttons; // button captions in child order
    HICON icon = nullptr;              // STM_GETICON of the icon control (meaningful in-process)
    RECT iconRect{};                   // the icon control on the screen
};

// Waits up to `timeoutMs` for a top-level dialog with the caption "Varnholt 6173", reads it and
// answers it with `answer` (IDYES, IDNO, IDOK) by clicking that button.
DialogSeen answer_dialog(UINT answer, DWORD timeoutMs = 10000);

// True when a dialog with the caption "Varnholt 6173" is open now.
bool dialog_open();

// The launcher's keyboard shortcuts. One table serves the web view's accelerator event, the
// message loop's pre-filter and the main window procedure.
#pragma once

enum class Shortcut { None, ToggleFullscreen, ToggleMute, Reload };

// Virtual-key codes of the table (the Windows values, so this stays free of windows.h).
constexpr unsigned vkReturn = 0x0D;
constexpr unsigned vkF11 = 0x7A;
constexpr unsigned vkM = 0x4D;
constexpr unsigned vkR = 0x52;

// First matching row wins: F11 with any modifiers; Alt+Enter; Ctrl+M without Alt (Shift
// ignored); Ctrl+Shift+R without Alt. Anything else is no shortcut.
Shortcut match_shortcut(unsigned virtualKey, bool altDown, bool ctrlDown, bool shiftDown);

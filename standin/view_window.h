// The stand-in web view's child window: it fills itself with the controller's background colour
// until the first navigation, then with the stand-in's own colour and the last URL, so bounds,
// visibility and the hand-over from the splash show in screenshots. Keys typed into it are
// raised as accelerator-key events, as the real web view does when it has the focus.
#pragma once

#include <windows.h>

#include "standin/session.h"

// The fill after the first navigation.
inline constexpr COLORREF kStandInFill = RGB(32, 160, 96);

// The accelerator-key event kind of a key message, as the real web view reports it.
COREWEBVIEW2_KEY_EVENT_KIND key_event_kind(UINT message);

// Creates the child window (visible, empty bounds) inside parent; null when parent is no window.
HWND create_view_window(HWND parent, StandInSession* session);

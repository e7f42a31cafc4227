// The keys of a zoomable sample pane: while Ctrl is held, + or Alt+Up zooms in and - or Alt+Down zooms out;
// Ctrl+Up and Ctrl+Down are taken by the pane too (the image views' own Ctrl keys must not see them).
#pragma once

#include "Keys.h"
#include "Wnd.h"

// TRUE when the message is one of the pane's keys (key-down or key-up); *step is then +1 or -1 for a key-down
// that zooms and 0 otherwise.
inline BOOL SampleZoomKey(const MSG* msg, int* step)
{
    *step = 0;
    const bool down = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    const bool up = msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
    if (!(down || up) || GetKeyState(VK_CONTROL) >= 0) return FALSE;
    const bool alt = GetKeyState(VK_MENU) < 0;
    const UINT key = static_cast<UINT>(msg->wParam);
    const bool in = key == VK_ADD || key == VK_OEM_PLUS || (alt && key == VK_UP);
    const bool out = key == VK_SUBTRACT || key == VK_OEM_MINUS || (alt && key == VK_DOWN);
    if (!(in || out || key == VK_UP || key == VK_DOWN)) return FALSE;
    if (down) *step = in ? 1 : (out ? -1 : 0);
    return TRUE;
}

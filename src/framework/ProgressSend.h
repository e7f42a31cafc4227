// The progress gauge of a window's status bar: its message, and the one sender every library uses for it.
#pragma once

#include "WinTypes.h"

// Progress gauge of the main window's status bar (or of a given window).
constexpr UINT WM_STATUS_BAR_GAUGE = WM_USER + 112;
constexpr WPARAM PROGRESS_INIT = 0;  // lParam: caption text
constexpr WPARAM PROGRESS_POS = 1;   // lParam: percent
constexpr WPARAM PROGRESS_END = 2;   // lParam: text or none (3 ends the same way)
constexpr WPARAM PROGRESS_END2 = 3;
constexpr WPARAM PROGRESS_MSG = 4;   // lParam: text

namespace fw {

enum class GaugeDelivery {
    // Sent at once on the UI thread; posted from any other thread, so a worker never waits on a UI thread
    // that may be waiting for it, and its reports keep their order with its other messages.
    SendOnUiThread,
    // Always posted: the sender goes on before the gauge is drawn (a controller whose UI-thread callers
    // may hold its lock).
    Post,
};

// Gives window's gauge code (PROGRESS_*) with text as lParam (value when text is null). A posted report
// carries its own copy of the text and is dropped when the window has gone by the time it arrives; a null
// or dead window gets nothing.
void SendProgress(HWND window, WPARAM code, LPARAM value, const char* text,
                  GaugeDelivery how = GaugeDelivery::SendOnUiThread);

}  // namespace fw

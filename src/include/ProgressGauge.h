// The progress gauge on a window's status bar, driven from a long file read or write.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ProgressSend.h"
#include "UiInbox.h"
#include "VelMessages.h"
#include "Wnd.h"

// Sent on the user-interface thread, posted with its own copy of the text from any other thread, so a
// worker never waits on a UI thread that may be waiting for it (fw::SendProgress). A null window shows
// nothing.
class CProgressGauge {
public:
    CProgressGauge(HWND window, const char* text) : m_window(window)
    {
        Send(m_window, PROGRESS_INIT, 0, text ? text : "");
    }
    ~CProgressGauge() { End(m_window); }
    CProgressGauge(const CProgressGauge&) = delete;
    CProgressGauge& operator=(const CProgressGauge&) = delete;

    // Moves the gauge to done/total in whole percent (100 when total is not positive); a repeat of the
    // last percentage sends nothing.
    void Position(std::int64_t done, std::int64_t total)
    {
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        if (percent == m_last) return;
        m_last = percent;
        Send(m_window, PROGRESS_POS, percent, nullptr);
    }

    // The end message alone, for a caller whose error path ends the gauge whether or not it had started.
    static void End(HWND window) { Send(window, PROGRESS_END, 0, nullptr); }

private:
    static void Send(HWND window, WPARAM code, LPARAM value, const char* text)
    {
        fw::SendProgress(window, code, value, text);
    }

    HWND m_window;
    int m_last = -1;
};

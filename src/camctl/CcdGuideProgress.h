// Tells the guiding windows what the guide chip is doing by posting WM_GUIDE_PROGRESS to a window (the main
// window by default):
//   wParam 0 start a run, lParam the maximum (ms for exposures); 1 progress value, lParam the value;
//   2 end the run, lParam a text; 4 status text, lParam a text.
// A text travels as a ticket, not as a pointer: the receiver calls TakeText(lParam) once to get it. A
// ticket that is unknown (already taken, or made up) gives an empty text and frees nothing, and the texts
// of messages that never reach their window are dropped with them.
//
// All calls come from the camera worker thread; posting never blocks.
#pragma once

#include "FwString.h"
#include "WinTypes.h"

class CCcdGuideProgress {
public:
    // Targets the application's main window, or none when there is none.
    CCcdGuideProgress();
    explicit CCcdGuideProgress(HWND target);
    virtual ~CCcdGuideProgress();
    CCcdGuideProgress(const CCcdGuideProgress&) = delete;
    CCcdGuideProgress& operator=(const CCcdGuideProgress&) = delete;

    void Start(int active, const char* text, int maximum);
    void Message(const char* text);
    // Posts the value while a run is active. 1 (go on) in every case: the worker sees no key presses.
    int Value(int value);
    void End(const char* text);

    int IsActive() const { return m_bActive; }
    HWND GetTarget() const { return m_hTarget; }

    // The text of a WM_GUIDE_PROGRESS message (wParam 2, 3 or 4); empty for an unknown ticket.
    static CString TakeText(LPARAM ticket);
    // Texts posted and not yet taken or dropped (tests).
    static int PendingTexts();

private:
    void PostText(WPARAM kind, const char* text);

    HWND m_hTarget = nullptr;
    int m_bActive = 0;
};

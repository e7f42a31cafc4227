// Driving dialogs in tests by control id. Each helper acts as the user would, so the dialog receives the
// notifications a user's action produces; each returns FALSE when the control does not exist, is disabled
// or cannot take that action. A modal dialog is driven from AfxTestWhenModal, which runs a step once the
// dialog is up.
#pragma once

#include <functional>

#include "Wnd.h"

// A click on a button (check boxes and radio buttons change as clicked).
BOOL AfxTestClick(CWnd* dialog, int id);
// Typing a text into an edit or an editable combo box (replacing what was there).
BOOL AfxTestSetText(CWnd* dialog, int id, LPCSTR text);
// The text a control shows, as GetDlgItemText reads it (empty when the control does not exist).
CString AfxTestText(CWnd* dialog, int id);
// Choosing an item of a combo box or list box (a list box's other selections are cleared).
BOOL AfxTestSelect(CWnd* dialog, int id, int index);
// Pressing the up arrow of a spin control delta times (the down arrow for a negative delta).
BOOL AfxTestSpin(CWnd* dialog, int id, int delta);
// Clicking a check box or radio button until it shows the state (0, 1 or 2).
BOOL AfxTestCheck(CWnd* dialog, int id, int check = 1);
// Runs step with the active modal dialog's window as soon as one is up (from the event loop, while
// DoModal waits), then forgets it. Gives up after timeoutMs of looking: the looks are counted, one every
// AfxTestModalPollMs while the event loop runs, so a machine that serves the loop late looks as often
// before it gives up instead of giving up sooner.
constexpr int AfxTestModalPollMs = 5;
// The looks a wait of timeoutMs makes (at least one).
inline int AfxTestModalPolls(int timeoutMs) { return timeoutMs / AfxTestModalPollMs + 1; }
void AfxTestWhenModal(std::function<void(CWnd* dialog)> step, int timeoutMs = 10000);

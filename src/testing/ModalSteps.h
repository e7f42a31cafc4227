// Running a modal dialog in a test: a step acts on it once it is up, then a button ends it.
#pragma once

#include <functional>

#include "MsgBox.h"
#include "TestControls.h"

// Runs dialog modally; step acts on it once it is up, then button ends it (0: the step ends it itself).
template <class Dialog>
INT_PTR RunModal(Dialog& dialog, std::function<void(CWnd*)> step, int button = IDOK)
{
    AfxTestWhenModal([step, button](CWnd* d) {
        if (step) step(d);
        if (button) d->SendMessage(WM_COMMAND, button, 0);
    });
    return dialog.DoModal();
}

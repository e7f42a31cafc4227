// Shared step of the overlay dialog tests: running a modal dialog through a step.
#pragma once

#include <functional>

#include "TestControls.h"
#include "MsgBox.h"

namespace overlaytest {

// Runs dialog modally; step acts on it once it is up, then button (none when 0) ends it.
template <class Dialog>
INT_PTR RunModal(Dialog& dialog, std::function<void(CWnd*)> step, int button = IDOK)
{
    AfxTestWhenModal([step, button](CWnd* d) {
        if (step) step(d);
        if (button) d->SendMessage(WM_COMMAND, button, 0);
    });
    return dialog.DoModal();
}

}  // namespace overlaytest

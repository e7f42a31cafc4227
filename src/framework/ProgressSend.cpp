#include "ProgressSend.h"

#include "UiInbox.h"
#include "Wnd.h"

void fw::SendProgress(HWND window, WPARAM code, LPARAM value, const char* text, GaugeDelivery how)
{
    if (!window) return;
    if (how == GaugeDelivery::SendOnUiThread && fw::IsUiThread()) {
        // SendMessage on the UI thread reaches only a live window.
        ::SendMessage(window, WM_STATUS_BAR_GAUGE, code, text ? reinterpret_cast<LPARAM>(text) : value);
        return;
    }
    fw::PostText(window, WM_STATUS_BAR_GAUGE, code, text, value);
}

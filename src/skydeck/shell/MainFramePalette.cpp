#include <QWidget>
#include <vector>

#include "MainFrame.h"
#include "PaletteMessages.h"
#include "VelMessages.h"

void CMainFrame::OnPaletteChanged(CWnd* focus)
{
    (void)focus;  // the frame's own handling: nothing to realise on a true-colour display
    CMDIChildWnd* child = MDIGetActive();
    CView* view = child ? child->GetActiveView() : nullptr;
    if (!view || !GetWidget()) return;
    // Every descendant window hears which view is active; collected first, as a handler may close windows.
    std::vector<CWnd*> windows;
    for (QWidget* w : GetWidget()->findChildren<QWidget*>())
        if (CWnd* wnd = CWnd::FromWidget(w); wnd && wnd != this) windows.push_back(wnd);
    const HWND active = view->GetSafeHwnd();
    for (CWnd* wnd : windows)
        if (::IsWindow(wnd)) wnd->SendMessage(WM_IMG_PALETTECHANGED, reinterpret_cast<WPARAM>(active), 0);
}

BOOL CMainFrame::OnQueryNewPalette()
{
    CMDIChildWnd* child = MDIGetActive();
    if (!child) return FALSE;
    CView* view = child->GetActiveView();
    if (!view) return TRUE;
    view->SendMessage(WM_IMG_PALETTECHANGED, reinterpret_cast<WPARAM>(view->GetSafeHwnd()), 0);
    return TRUE;
}

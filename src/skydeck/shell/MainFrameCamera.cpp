// The camera windows of the frame and the camera side of its commands: the exposure window, the six filter
// positions, the active camera and what the frame does when a camera goes away.
#include "Cat.h"
#include "CmdTarget.h"
#include "DlgExposure.h"
#include "DlgSequential.h"
#include "DlgCcdFocus.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "Resources.h"

namespace {
constexpr UINT kDisconnectedMain = 1639;
constexpr UINT kDisconnectedGuide = 1640;
}  // namespace

void CMainFrame::CreateCameraWindows()
{
    // A second call keeps the dialog that is there; after DestroyCameraWindows, which clears the
    // pointer, a new one can be made.
    if (!m_pDlgExposure) m_pDlgExposure = new CDlgExposure(m_pCat, CDlgExposure::IDD, nullptr);
}

void CMainFrame::DestroyCameraWindows()
{
    CDlgExposure* exposure = m_pDlgExposure;
    // Cleared before the window goes, so frame code that runs during DestroyWindow finds null and
    // leaves the dialog alone.
    m_pDlgExposure = nullptr;
    if (exposure && exposure->GetSafeHwnd()) exposure->DestroyWindow();
    delete exposure;
}

void CMainFrame::ReportSelection(const CRect& rect)
{
    // SetSelectionRect wants a pointer that is not const, hence the copy. It is a local, so the
    // pointer is good only during the call.
    CRect selection = rect;
    SetSelectionRect(&selection);
}

void CMainFrame::SetSelectionRect(CRect* rect)
{
    if (m_pDlgExposure) m_pDlgExposure->SetSelectionRect(rect);
    if (m_pDlgSequential) m_pDlgSequential->SetSelectionRect(rect);
}

void CMainFrame::OnCcdExposure()
{
    if (m_pDlgFocus) m_pDlgFocus->Show(this, FALSE);
    if (m_pDlgExposure) m_pDlgExposure->Show(this, TRUE);
}

void CMainFrame::OnUpdateNeedsCamera(CCmdUI* ui) { ui->Enable(m_pCat && m_pCat->CcdIsConnected()); }

void CMainFrame::OnCcdFilterPosition(UINT id)
{
    // The command ids count from 0 and the filters from 1: the third id gives 2 + 1 = 3.
    if (m_pCat) m_pCat->CcdSetFilter(int(id - ID_CCD_FILTER_FIRST) + 1, 0);
}

void CMainFrame::OnUpdateCcdFilterPosition(CCmdUI* ui)
{
    const int n = int(ui->m_nID - ID_CCD_FILTER_FIRST) + 1;
    CString text;
    if (m_pCat && m_pCat->CcdIsConnected() && m_pCat->CcdIsFilterInstalled(0)) {
        // With five filters, positions 1 to 5 are enabled and 6 is greyed. The ampersand makes the
        // digit the menu key, as in "&2 Red".
        ui->Enable(m_pCat->CcdGetFilterCount(0) >= n);
        text.Format("&%d %s", n, m_pCat->CcdGetFilterStr(n, 0).GetString());
        ui->SetText(text);
        ui->SetCheck(m_pCat->CcdGetFilter(0) == n ? 1 : 0);
        return;
    }
    ui->Enable(FALSE);
    text.Format("&%d Filter%d", n, n);
    ui->SetText(text);
    ui->SetCheck(0);
}

void CMainFrame::OnCcdSwapActive()
{
    if (!m_pCat) return;
    m_pCat->CcdSwapActive();
    if (m_wndStatusBar.GetSafeHwnd()) m_wndStatusBar.Invalidate();
    // Runs the timer's work now, without waiting for the next tick after the change of camera.
    OnCcdTimer();
}

void CMainFrame::OnUpdateCcdSwapActive(CCmdUI* ui) { ui->Enable(FALSE); }

LRESULT CMainFrame::OnCatSwapCamera(WPARAM, LPARAM)
{
    OnCcdSwapActive();
    return 0;
}

LRESULT CMainFrame::OnCatActiveCamera(WPARAM camera, LPARAM)
{
    if (!m_pCat) return 0;
    m_pCat->CcdSetActive(int(camera));
    if (m_wndStatusBar.GetSafeHwnd()) m_wndStatusBar.Invalidate();
    OnCcdTimer();
    return 0;
}

LRESULT CMainFrame::OnCatEvent(WPARAM code, LPARAM lParam)
{
    if (int(code) != CAT_EVENT_DISCONNECTED) return 0;
    // The windows are hidden before the message box, which is modal but still lets messages
    // through. This is done even when the box is left out.
    if (m_pDlgExposure) m_pDlgExposure->Show(FALSE);
    HideFocusWindows();
    HideGuideWindows();
    DestroySequentialWindow(FALSE);
    // While the device setup is open (high word set) the user sees the disconnection there.
    if (HIWORD(DWORD_PTR(lParam)) == 0)
        AfxMessageBox(AfxLoadString(LOWORD(DWORD_PTR(lParam)) ? kDisconnectedMain : kDisconnectedGuide),
                      MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

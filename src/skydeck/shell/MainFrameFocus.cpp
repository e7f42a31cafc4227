// The focus windows of the main frame: the focus window and its history, made with the frame and linked,
// the focus, matching-settings and Polaris-reticle commands and the hide when a camera goes.
#include "Cat.h"
#include "DlgAOGuide.h"
#include "DlgCatMatchingSetting.h"
#include "DlgCcdFocus.h"
#include "DlgCcdFocusHistory.h"
#include "DlgExposure.h"
#include "DlgPole.h"
#include "MainFrame.h"

void CMainFrame::CreateFocusWindows()
{
    if (!m_pDlgFocus) m_pDlgFocus = new CDlgCcdFocus(m_pCat, m_pCorVel, m_pGamma, nullptr);
    if (!m_pDlgFocusHistory) m_pDlgFocusHistory = new CDlgCcdFocusHistory(this);
    m_pDlgFocus->SetDlgFocusHistory(m_pDlgFocusHistory);
}

void CMainFrame::LinkCameraWindows()
{
    if (m_pDlgExposure) m_pDlgExposure->SetDlgCcdFocus(m_pDlgFocus);
    if (m_pDlgFocus) {
        m_pDlgFocus->SetDlgExposure(m_pDlgExposure);
        m_pDlgFocus->SetCorVel(m_pCorVel);
    }
}

void CMainFrame::DestroyFocusWindows()
{
    // The focus window goes first: its own end sends the stop of a held direction and leaves the controller.
    for (CWnd* window : {static_cast<CWnd*>(m_pDlgFocus), static_cast<CWnd*>(m_pDlgFocusHistory)})
        if (window && IsWindow(window->GetSafeHwnd())) window->DestroyWindow();
    delete m_pDlgFocus;
    delete m_pDlgFocusHistory;
    m_pDlgFocus = nullptr;
    m_pDlgFocusHistory = nullptr;
}

void CMainFrame::OnCcdFocus()
{
    if (!m_pCat || !m_pCat->CcdIsConnected() || !m_pDlgFocus) return;
    if (m_pDlgExposure) m_pDlgExposure->Show(this, FALSE);
    if (m_pDlgAOGuide) m_pDlgAOGuide->Show(this, FALSE);
    m_pDlgFocus->Show(this, TRUE);
}

void CMainFrame::OnUpdateCcdFocus(CCmdUI* ui) { ui->Enable(m_pCat && m_pCat->CcdIsConnected()); }

void CMainFrame::OnMatchingSetting()
{
    CDlgCatMatchingSetting dlg(m_pCat, nullptr);
    dlg.DoModal();
}

void CMainFrame::OnPolePosition()
{
    if (m_pCat) {
        CDlgPole dlg(m_pCat->GetCurrentObsLat(), m_pCat->GetCurrentObsLng(), m_pCat->GetCurrentObsAlt(),
                     m_pCat->GetCurrentObsTz(), nullptr);
        dlg.DoModal();
    } else {
        CDlgPole dlg(nullptr);
        dlg.DoModal();
    }
}

void CMainFrame::HideFocusWindows()
{
    if (m_pDlgFocus) m_pDlgFocus->Show(FALSE);
    if (m_pDlgFocusHistory) m_pDlgFocusHistory->Show(FALSE);
}


// The main frame's guiding windows: the guide history, the guide settings and the guide status bar, made
// once at creation and linked, opened by the guide command and hidden when a camera goes away.
#include "BarAOGuideStatus.h"
#include "Cat.h"
#include "CmdTarget.h"
#include "DlgAOGuide.h"
#include "DlgAutoGuideHistory.h"
#include "DlgCcdFocus.h"
#include "MainFrame.h"
#include "MsgBox.h"

void CMainFrame::CreateGuideWindows()
{
    m_pDlgAutoGuideHistory = new CDlgAutoGuideHistory(this);
    m_pDlgAOGuide = new CDlgAOGuide(m_pCat, m_pGamma, this);
    m_pBarAOGuideStatus = new CBarAOGuideStatus(m_pCat, m_pGamma, this);
    m_pDlgAOGuide->SetBarAGStatus(m_pBarAOGuideStatus);
    m_pBarAOGuideStatus->SetDlgAutoGuideHistory(m_pDlgAutoGuideHistory);
}

void CMainFrame::DestroyGuideWindows()
{
    // Guiding ends before its window goes: the worker writes into the status bar's word and picture.
    if (m_pBarAOGuideStatus && m_pBarAOGuideStatus->IsShown()) m_pBarAOGuideStatus->Show(this, FALSE);
    if (m_pBarAOGuideStatus && m_pBarAOGuideStatus->GetSafeHwnd()) m_pBarAOGuideStatus->DestroyWindow();
    if (m_pDlgAOGuide && m_pDlgAOGuide->GetSafeHwnd()) m_pDlgAOGuide->DestroyWindow();
    if (m_pDlgAutoGuideHistory && m_pDlgAutoGuideHistory->GetSafeHwnd()) m_pDlgAutoGuideHistory->DestroyWindow();
}

void CMainFrame::DeleteGuideWindows()
{
    delete m_pBarAOGuideStatus;
    m_pBarAOGuideStatus = nullptr;
    delete m_pDlgAOGuide;
    m_pDlgAOGuide = nullptr;
    delete m_pDlgAutoGuideHistory;
    m_pDlgAutoGuideHistory = nullptr;
}

void CMainFrame::HideGuideWindows()
{
    if (m_pDlgAOGuide && m_pDlgAOGuide->GetSafeHwnd()) m_pDlgAOGuide->Show(this, FALSE);
    if (m_pDlgAutoGuideHistory && m_pDlgAutoGuideHistory->GetSafeHwnd()) m_pDlgAutoGuideHistory->Show(FALSE);
    if (m_pBarAOGuideStatus && m_pBarAOGuideStatus->IsShown()) m_pBarAOGuideStatus->Show(this, FALSE);
}

void CMainFrame::OnAutoGuide()
{
    if (!m_pDlgAOGuide) return;
    if (m_pBarAOGuideStatus && m_pBarAOGuideStatus->IsShown() && !m_pBarAOGuideStatus->Show(this, FALSE)) return;
    if (m_pDlgFocus) m_pDlgFocus->Show(this, FALSE);
    m_pDlgAOGuide->Show(this, TRUE);
}

void CMainFrame::OnUpdateAutoGuide(CCmdUI* ui)
{
    ui->Enable(m_pDlgAOGuide && m_pCat && m_pCat->CcdIsConnected() && m_pCat->CcdIsSubExist() &&
               !m_pCat->CcdIsInAutoGuide(1));
}


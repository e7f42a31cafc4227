// The sequential shooting list and the mosaic settings of the frame. The list's object lives as long as
// the frame; its window is made by the first command and destroyed when a camera disconnects, which keeps
// the list for the next opening.
#include "BarCorVel.h"
#include "Cat.h"
#include "CmdTarget.h"
#include "DlgMosaic.h"
#include "DlgSequential.h"
#include "MainFrame.h"

void CMainFrame::CreateSequentialWindow()
{
    if (!m_pDlgSequential) m_pDlgSequential = new CDlgSequential(nullptr);
}

void CMainFrame::DestroySequentialWindow(BOOL remove)
{
    CDlgSequential* sequential = m_pDlgSequential;
    if (!sequential) return;
    if (sequential->GetSafeHwnd()) sequential->DestroyWindow();
    if (!remove) return;
    m_pDlgSequential = nullptr;
    delete sequential;
}

void CMainFrame::OnCcdSequential()
{
    if (!m_pDlgSequential) return;
    if (!m_pDlgSequential->GetSafeHwnd() && !m_pDlgSequential->Create(this, m_pCat, m_pCorVel)) return;
    m_pDlgSequential->ShowWindow(SW_SHOW);
    // A list that has no target yet opens on the chart's current one, as a click in the chart would give.
    if (!m_pDlgSequential->GetCurrentTarget().m_bGoto && !m_wndCorVel.GetClickDataObject().IsEmpty())
        m_pDlgSequential->SetClickData(m_wndCorVel.GetClickDataStr(), m_wndCorVel.GetClickDataRA(),
                                       m_wndCorVel.GetClickDataDec(), m_wndCorVel.GetClickDataObject());
}

void CMainFrame::OnCcdMosaic()
{
    CDlgMosaic dialog(this, m_pCat);
    dialog.DoModal();
}

void CMainFrame::OnUpdateCcdMosaic(CCmdUI* ui)
{
    ui->Enable(m_pCat && m_pCat->TelIsConnected() && m_pCat->CcdIsConnected());
}

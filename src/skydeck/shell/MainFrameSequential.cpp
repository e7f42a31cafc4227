// The sequential shooting list and the mosaic settings of the frame. The list's object lives as long as
// the frame; its window is made by the first command and destroyed when a camera disconnects, which keeps
// the list for the next opening.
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

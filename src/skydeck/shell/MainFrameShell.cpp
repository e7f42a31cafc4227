// What the frame does for the image windows: the application's read parameters and document count, the
// redraw steps of the idle pass, dropped files and the paste command's state.
#include "DocManager.h"
#include "MainFrame.h"
#include "ReadParam.h"
#include "VelClipboard.h"
#include "VelimgApp.h"
#include "VelimgView.h"

CReadParam* CMainFrame::GetReadParam()
{
    if (CVelimgApp* app = GetVelimgApp()) return &app->m_readParam;
    return CImageShell::GetReadParam();
}

int CMainFrame::GetDocumentCount()
{
    if (CVelimgApp* app = GetVelimgApp()) return app->GetDocumentCount();
    return CImageShell::GetDocumentCount();
}

void CMainFrame::OnIdleUpdate()
{
    PostPendingRedrawSteps();
    // The first idle pass comes after the first window was shown and painted: what it did not need is
    // made right after this pass.
    if (!m_bAfterShownAsked) {
        m_bAfterShownAsked = true;
        SetTimer(TIMER_AFTER_SHOWN, 0);
    }
}

void CMainFrame::OnDropFiles(HDROP drop)
{
    const UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
    std::vector<CString> files;
    for (UINT i = 0; i < count; ++i) files.push_back(drop->files[i]);
    DragFinish(drop);
    ActivateFrame(-1);
    CReadParam* params = GetReadParam();
    for (const CString& file : files) {
        *params = CReadParam();
        params->SetFileTypeDefaulted(file);
        AfxGetDocManager().OpenDocumentFile(file);
    }
    ImageListsChanged();
}

void CMainFrame::OnUpdatePasteAsNew(CCmdUI* ui) { ui->Enable(CVelClipboard::IsReadable()); }

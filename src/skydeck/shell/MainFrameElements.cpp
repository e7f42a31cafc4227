// The orbital-element update of the chart's comet and minor-planet files, run from the chart menu.
#include "CorVel.h"
#include "MainFrame.h"
#include "OrrEluDlg.h"

void CMainFrame::OnElementUpdate()
{
    COrrEluDlg dlg(m_pCorVel, nullptr, this);
    dlg.DoModal();
}

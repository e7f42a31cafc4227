/*
 * Binds a graph window to one document and its image: Retarget sets the pair, ImageReplaced swaps
 * the image and recalculates, and Hide drops both. The deriving class supplies UpdateGraph and
 * ForgetImage for these steps. m_bInUpdate is raised while Refresh writes the controls, so change
 * handlers can tell that from typing.
 */
#include "GraphWindow.h"

#include <algorithm>

#include "Controls.h"
#include "Document.h"

CGraphWindow::CGraphWindow(UINT templateId, CWnd* parent) : CPicDialog(templateId, parent) {}

BOOL CGraphWindow::OnInitDialog()
{
    // Kept before Retarget replaces the caption, so each new caption starts from the template's
    // title.
    GetWindowText(m_strWindowTitle);
    return CPicDialog::OnInitDialog();
}

void CGraphWindow::Retarget(CDocument* doc, CVelImage* image)
{
    ShowWindow(SW_SHOW);
    Set(doc, image, m_pUndo);
    CString caption;
    caption.Format("%s [ %s ]", m_strWindowTitle.GetString(), doc ? doc->GetTitle().GetString() : "");
    SetWindowText(caption);
}

void CGraphWindow::Refresh()
{
    m_bInUpdate = true;
    UpdateData(FALSE);
    m_bInUpdate = false;
}

void CGraphWindow::Hide(CDocument* doc)
{
    if (!doc || doc != m_pDoc) return;
    if (GetSafeHwnd()) ShowWindow(SW_HIDE);
    m_pDoc = nullptr;
    m_pImage = nullptr;
    ForgetImage();
}

BOOL CGraphWindow::IsShow(CDocument* doc)
{
    return doc && doc == m_pDoc && GetSafeHwnd() && IsWindowVisible() ? TRUE : FALSE;
}

void CGraphWindow::ImageReplaced(CDocument* doc, CVelImage* image)
{
    if (!doc || doc != m_pDoc) return;
    if (!image) {
        Hide(doc);
        return;
    }
    m_pImage = image;
    UpdateGraph();
}

int CGraphWindow::ScrollTo(CScrollBar* bar, UINT code, UINT pos, int current)
{
    int low = 0, high = 0;
    bar->GetScrollRange(&low, &high);
    // A range of 0 to 61 gives a step of 12; a range below 5 still moves by 1.
    const int step = std::max((high - low) / 5, 1);
    int next = current;
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP: next -= step; break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN: next += step; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: next = static_cast<int>(pos); break;
    case SB_TOP: next = low; break;
    case SB_BOTTOM: next = high; break;
    default: return -1;
    }
    next = std::clamp(next, low, high);
    if (next == current) return -1;
    bar->SetScrollPos(next, TRUE);
    return next;
}

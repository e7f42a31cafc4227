/*
 * Scrolls and paints a strip of fixed-width items whose number and drawing come from the derived
 * class. m_nFirstItem is the shared state: OnHScroll and ScrollToEnd set it within the limit from
 * LastFirstItem, SetScrollInfo shows it on the bar, and DrawStrip turns it into a pixel offset.
 * Both scrolling routes only invalidate the graph area, and the drawing itself happens in OnPaint.
 */
#include "HistoryDialog.h"

#include <algorithm>

#include "Controls.h"
#include "CtrlNotify.h"
#include "Dc.h"
#include "GdiObject.h"
#include "Registry.h"
#include "SysColors.h"
#include "SystemMetrics.h"

BEGIN_MESSAGE_MAP(CHistoryDialog, CDialog)
    ON_WM_HSCROLL()
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CHistoryDialog::CHistoryDialog(UINT templateId, UINT graphControl, UINT scrollBar, CWnd* parent)
    : CDialog(templateId, parent), m_nGraphControl(graphControl), m_nScrollBar(scrollBar)
{
}

void CHistoryDialog::UpdateRegistry(BOOL save, const char* section)
{
    if (!section) return;
    CRegistry::UpdateReg(section, "Position", this, save);
}

void CHistoryDialog::DoDataExchange(CDataExchange*) {}

BOOL CHistoryDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    UpdateRegistry(FALSE, nullptr);
    // This already calls GetItemCount, so a derived class must be able to answer it during
    // initialisation.
    SetScrollInfo();
    return TRUE;
}

void CHistoryDialog::OnDestroy()
{
    // The placement is saved before the base handles the destruction, while the window still has
    // one.
    UpdateRegistry(TRUE, nullptr);
    CDialog::OnDestroy();
}

CRect CHistoryDialog::GraphRect()
{
    CRect rect;
    if (CWnd* graph = GetDlgItem(m_nGraphControl)) {
        graph->GetWindowRect(&rect);
        ScreenToClient(&rect);
    }
    return rect;
}

int CHistoryDialog::ItemsPerPage()
{
    CRect client;
    if (CWnd* graph = GetDlgItem(m_nGraphControl)) graph->GetClientRect(&client);
    // Whole items only: a control 203 pixels wide holds 50.
    return client.Width() / kItemWidth;
}

int CHistoryDialog::LastFirstItem()
{
    // The extra 1 leaves a free column after the newest item. With 120 items and 50 per page the
    // result is 71, so items 71 to 119 fill 49 columns.
    const int last = GetItemCount() + 1 - ItemsPerPage();
    return last > 0 ? last : 0;
}

void CHistoryDialog::SetScrollInfo()
{
    auto* bar = static_cast<CScrollBar*>(GetDlgItem(m_nScrollBar));
    if (!bar) return;
    const int count = GetItemCount();
    const int perPage = ItemsPerPage();
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    // The range 0 to count has count + 1 positions, so the bar's own furthest position, nMax -
    // nPage + 1, agrees with LastFirstItem.
    info.nMax = count;
    info.nPage = static_cast<UINT>(std::max(perPage, 0));
    info.nPos = m_nFirstItem;
    bar->SetScrollInfo(&info, TRUE);
    bar->EnableWindow(perPage < count);
}

void CHistoryDialog::OnHScroll(UINT code, UINT pos, CScrollBar* scrollBar)
{
    CWnd* bar = GetDlgItem(m_nScrollBar);
    // Other scroll bars in the dialog send the same message; only the strip's own bar may move it.
    if (bar && scrollBar && scrollBar->GetSafeHwnd() == bar->GetSafeHwnd()) {
        int first = m_nFirstItem;
        switch (code) {
        case SB_LINELEFT: --first; break;
        case SB_LINERIGHT: ++first; break;
        case SB_PAGELEFT: first -= ItemsPerPage(); break;
        case SB_PAGERIGHT: first += ItemsPerPage(); break;
        case SB_THUMBTRACK: first = static_cast<int>(pos); break;
        default: break;  // the final thumb position is not used
        }
        // Steps may overshoot at either end: a page right from 71 gives 121, which comes back to
        // 71 when that is the last position.
        m_nFirstItem = std::clamp(first, 0, LastFirstItem());
        SetScrollInfo();
        const CRect graph = GraphRect();
        InvalidateRect(&graph, FALSE);
    }
    CDialog::OnHScroll(code, pos, scrollBar);
}

void CHistoryDialog::ScrollToEnd()
{
    m_nFirstItem = LastFirstItem();
    SetScrollInfo();
    const CRect graph = GraphRect();
    InvalidateRect(&graph, TRUE);
}

void CHistoryDialog::OnPaintImpl()
{
    // Windows are painted only in paint events here: the strip is drawn by the paint that this asks for.
    const CRect graph = GraphRect();
    InvalidateRect(&graph, FALSE);
    // UpdateWindow has the pending paint done before this returns, unlike ScrollToEnd, which
    // leaves it for later.
    UpdateWindow();
}

void CHistoryDialog::OnPaint()
{
    CPaintDC dc(this);
    DrawStrip(&dc);
}

void CHistoryDialog::DrawStrip(CDC* dc)
{
    const CRect graph = GraphRect();
    if (graph.IsRectEmpty()) return;
    const COLORREF background = GetSysColor(COLOR_WINDOW);
    dc->FillSolidRect(&graph, background);
    // The bitmap holds all items, not just the visible ones, so its width grows with the series:
    // 120 items need 480 pixels.
    const int width = kItemWidth * GetItemCount();
    if (width <= 0) return;
    CBitmap bitmap;  // outlives the memory context drawing into it
    if (!bitmap.CreateCompatibleBitmap(dc, width, graph.Height())) return;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc)) return;
    CBitmap* old = memory.SelectObject(&bitmap);
    memory.FillSolidRect(0, 0, width, graph.Height(), background);
    DrawItems(&memory);
    const int from = kItemWidth * m_nFirstItem;
    // Copies no more than the bitmap still has to the right of from. With 120 items and first item
    // 71, that is 480 - 284 = 196 pixels; the rest of the graph keeps the background filled above.
    dc->BitBlt(graph.left, graph.top, std::min(graph.Width(), std::max(width - from, 0)), graph.Height(), &memory,
               from, 0, SRCCOPY);
    // The bitmap must be out of the memory context before either is destroyed.
    memory.SelectObject(old);
    memory.DeleteDC();
}

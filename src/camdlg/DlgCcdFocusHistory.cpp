/*
 * Keeps the peak values in m_History and plots them as one connected line in the graph control.
 * Add and the clear button change the history first and then call ScrollToEnd, so the view follows
 * the new item count. Both also work before the window exists: values gathered then are drawn once
 * Show creates it.
 */
#include "DlgCcdFocusHistory.h"

#include <cmath>
#include <memory>

#include "Controls.h"
#include "Dc.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "GdiObject.h"
#include "IconStrip.h"
#include "SysColors.h"
#include "ui_21220_DlgCcdFocusHistory.h"

AFX_DIALOG_TEMPLATE(21220, Dlg21220)

BEGIN_MESSAGE_MAP(CDlgCcdFocusHistory, CHistoryDialog)
    ON_BN_CLICKED(IDC_FCH_BTN_CLEAR, OnFchBtnClear)
END_MESSAGE_MAP()

CDlgCcdFocusHistory::CDlgCcdFocusHistory(CWnd* parent)
    : CHistoryDialog(IDD, IDC_GRAPH, IDC_SCROLL, parent), m_pParent(parent)
{
}

BOOL CDlgCcdFocusHistory::Create(CWnd* parent)
{
    if (!parent) return FALSE;
    return CHistoryDialog::Create(IDD, parent);
}

BOOL CDlgCcdFocusHistory::Show(CWnd* parent, BOOL show)
{
    if (parent) m_pParent = parent;
    if (show) {
        // Without a kept parent Create refuses and Show returns FALSE. Hiding a window that was
        // never created does nothing and still returns TRUE.
        if (!GetSafeHwnd() && !Create(m_pParent)) return FALSE;
        ShowWindow(SW_SHOWNORMAL);
    } else if (GetSafeHwnd()) {
        ShowWindow(SW_HIDE);
    }
    return TRUE;
}

void CDlgCcdFocusHistory::Add(CFocusData value)
{
    m_History.Add(value);
    if (GetSafeHwnd()) ScrollToEnd();
}

void CDlgCcdFocusHistory::OnFchBtnClear()
{
    m_History.Clear();
    if (GetSafeHwnd()) ScrollToEnd();
}

void CDlgCcdFocusHistory::UpdateRegistry(BOOL save, const char*)
{
    CHistoryDialog::UpdateRegistry(save, "DlgCcdFocusHistory");
}

// The margin of 10 on both sides keeps the divisor at 20 or more when all values are equal; such a
// line runs at half height. With minimum 100, maximum 280 and height 100 the scale is 0.5, so 100
// gives y 95 and 280 gives y 5.
int CDlgCcdFocusHistory::ValueToY(int value, int minimum, int maximum, int height)
{
    const double lo = minimum - 10.0;
    const double scale = height / (static_cast<double>(maximum) - minimum + 20.0);
    return height - static_cast<int>(std::trunc((value - lo) * scale));
}

void CDlgCcdFocusHistory::DrawGraph(CDC* dc)
{
    CRect client;
    if (CWnd* graph = GetDlgItem(IDC_GRAPH)) graph->GetClientRect(&client);
    const int h = client.Height();
    // The strip's ground is the window colour (a night style's dark or red face): the line must read on it.
    CPen pen(PS_SOLID, 1, AfxGraphColor(kLineColor, GetSysColor(COLOR_WINDOW)));
    CPen* old = dc->SelectObject(&pen);
    const int count = m_History.GetDataSize();
    for (int i = 0; i < count; ++i) {
        const int y = ValueToY(m_History.GetAt(i), m_History.GetMinOfMax(), m_History.GetMaxOfMax(), h);
        if (i == 0)
            dc->MoveTo(kItemWidth * i, y);
        else
            dc->LineTo(kItemWidth * i, y);
    }
    // The pen is a local object, so the old one must be back in the context before it is
    // destroyed.
    dc->SelectObject(old);
}

namespace {
std::unique_ptr<CWnd> GalleryFocusHistory()
{
    auto dlg = std::make_unique<CDlgCcdFocusHistory>();
    // The base class Create is named outright because this class's own Create refuses a null
    // parent.
    if (!dlg->CHistoryDialog::Create(CDlgCcdFocusHistory::IDD, nullptr)) return nullptr;
    for (int i = 0; i < 50; ++i)
        dlg->Add(static_cast<int>(12000 - 9000 * std::exp(-(i - 30) * (i - 30) / 120.0) + 300 * std::sin(i * 1.7)));
    dlg->ShowWindow(SW_SHOWNORMAL);
    return dlg;
}
}  // namespace

AFX_GALLERY_WINDOW("camdlg", CDlgCcdFocusHistory::IDD, CDlgCcdFocusHistory, AFX_GALLERY_ONE_LOOK, GalleryFocusHistory)

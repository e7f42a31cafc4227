#include "DlgAutoGuideHistory.h"

#include <algorithm>
#include <cmath>

#include "Controls.h"
#include "Dc.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "GdiObject.h"
#include "Registry.h"
#include "Resources.h"
#include "SysColors.h"
#include "ui_1773_DlgAutoGuideHistory.h"

AFX_REGISTER_RESOURCES("guidedlg")
AFX_DIALOG_TEMPLATE(1773, Dlg1773)

namespace {
constexpr const char* kHistorySection = "AutoGuideHistory";
constexpr int kRadius = 3;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgAutoGuideHistory, CHistoryDialog)
    ON_BN_CLICKED(IDC_FCH_BTN_CLEAR, OnFchBtnClear)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CDlgAutoGuideHistory::CDlgAutoGuideHistory(CWnd* parent)
    : CHistoryDialog(IDD, IDC_GRAPH, IDC_SCROLL, parent), m_pParent(parent)
{
}

BOOL CDlgAutoGuideHistory::Create(CWnd* parent)
{
    if (!parent) return FALSE;
    m_pParent = parent;
    return CHistoryDialog::Create(IDD, parent);
}

BOOL CDlgAutoGuideHistory::Show(CWnd* parent, BOOL show)
{
    if (parent) m_pParent = parent;
    if (show) {
        if (!GetSafeHwnd() && !Create(m_pParent)) return FALSE;
        ShowWindow(SW_SHOW);
    } else if (GetSafeHwnd()) {
        ShowWindow(SW_HIDE);
    }
    return TRUE;
}

BOOL CDlgAutoGuideHistory::Show(BOOL show, double scaleX, double scaleY)
{
    m_Data.SetScale(scaleX, scaleY);
    return Show(nullptr, show);
}

BOOL CDlgAutoGuideHistory::OnInitDialog()
{
    m_Data.RemoveAll();
    return CHistoryDialog::OnInitDialog();
}

void CDlgAutoGuideHistory::OnOK() { ShowWindow(SW_HIDE); }
void CDlgAutoGuideHistory::OnCancel() { ShowWindow(SW_HIDE); }

void CDlgAutoGuideHistory::UpdateRegistry(BOOL save, const char* section)
{
    CHistoryDialog::UpdateRegistry(save, section ? section : kHistorySection);
}

void CDlgAutoGuideHistory::Add(const CAGData& data)
{
    m_Data.Add(data);
    if (!GetSafeHwnd()) return;
    CWnd* graph = GetDlgItem(IDC_GRAPH);
    CWnd* bar = GetDlgItem(IDC_SCROLL);
    CRect client;
    if (graph) graph->GetClientRect(&client);
    if (m_Data.GetCount() * kItemWidth - kItemWidth >= client.Width() || (bar && bar->IsWindowEnabled()))
        ScrollToEnd();
    else
        OnPaintImpl();
}

void CDlgAutoGuideHistory::Clear()
{
    m_Data.RemoveAll();
    if (GetSafeHwnd()) ScrollToEnd();
}

void CDlgAutoGuideHistory::OnFchBtnClear() { Clear(); }

double CDlgAutoGuideHistory::PlotScale() const
{
    const double m = std::max(m_Data.GetScaleX(), m_Data.GetScaleY());
    return std::isfinite(m) && m > kMinScale ? m : kMinScale;
}

int CDlgAutoGuideHistory::ValueToY(double v, double scale, int height)
{
    const double y = height - (v + 3.0 * scale) * height / (6.0 * scale);
    // Far outside values are still drawn outside the graph (clipped there), never wrapped around.
    return static_cast<int>(std::lround(std::clamp(y, -1.0e6, 1.0e6)));
}

void CDlgAutoGuideHistory::DrawItems(CDC* dc)
{
    CRect client;
    if (CWnd* graph = GetDlgItem(IDC_GRAPH)) graph->GetClientRect(&client);
    const int height = client.Height();
    const double m = PlotScale();
    for (int axis = 0; axis < 2; ++axis) {
        const COLORREF colour = axis == 0 ? kColorX : kColorY;
        CPen pen(PS_SOLID, 1, colour);
        CBrush brush(colour);
        CPen* oldPen = dc->SelectObject(&pen);
        CBrush* oldBrush = dc->SelectObject(&brush);
        for (int i = 0; i < m_Data.GetCount(); ++i) {
            const CAGData d = m_Data.GetAt(i);
            const int x = kItemWidth * i;
            const int y = ValueToY(axis == 0 ? d.dX : d.dY, m, height);
            if (i == 0)
                dc->MoveTo(x, y);
            else
                dc->LineTo(x, y);
            dc->Ellipse(x - kRadius, y - kRadius, x + kRadius + 1, y + kRadius + 1);
            dc->MoveTo(x, y);
        }
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
    }
}

void CDlgAutoGuideHistory::OnPaint()
{
    CHistoryDialog::OnPaint();
    CPaintDC dc(this);
    DrawAxes(&dc);
}

void CDlgAutoGuideHistory::DrawAxes(CDC* dc)
{
    CWnd* graphWnd = GetDlgItem(IDC_GRAPH);
    if (!graphWnd) return;
    CRect graph;
    graphWnd->GetWindowRect(&graph);
    ScreenToClient(&graph);
    if (graph.IsRectEmpty()) return;
    const double m = PlotScale();
    const int height = graph.Height();
    CFont* oldFont = dc->SelectObject(GetFont());
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    CPen pen(PS_SOLID, 1, text);
    CPen* oldPen = dc->SelectObject(&pen);
    const int yZero = graph.top + ValueToY(0.0, m, height);
    const int yPlus = graph.top + ValueToY(m, m, height);
    const int yMinus = graph.top + ValueToY(-m, m, height);
    for (int y : {yZero, yPlus, yMinus}) {
        dc->MoveTo(graph.left, y);
        dc->LineTo(graph.right, y);
    }
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(text);
    CString plus, minus;
    plus.Format("%+.2fpx", m);
    minus.Format("%+.2fpx", -m);
    const int lineHeight = dc->GetTextExtent(plus).cy;
    dc->TextOut(graph.left + 2, yPlus - lineHeight, plus);
    dc->TextOut(graph.left + 2, yMinus + 1, minus);
    const CSize dy = dc->GetTextExtent("dY");
    const CSize dx = dc->GetTextExtent("dX ");
    dc->SetTextColor(kColorX);
    dc->TextOut(graph.right - 2 - dy.cx - dx.cx, graph.top + 2, "dX");
    dc->SetTextColor(kColorY);
    dc->TextOut(graph.right - 2 - dy.cx, graph.top + 2, "dY");
    dc->SelectObject(oldPen);
    dc->SelectObject(oldFont);
}

namespace {
std::unique_ptr<CWnd> GalleryHistory()
{
    auto dlg = std::make_unique<CDlgAutoGuideHistory>();
    // The main frame is its parent in the program; here it stands alone.
    if (!dlg->CHistoryDialog::Create(CDlgAutoGuideHistory::IDD, nullptr)) return nullptr;
    dlg->Show(TRUE, 0.5, 0.8);
    for (int i = 0; i < 60; ++i)
        dlg->Add({1.2 * std::sin(i * 0.25), 0.9 * std::cos(i * 0.17) - 0.2});
    return dlg;
}
}  // namespace

AFX_GALLERY_WINDOW("guidedlg", CDlgAutoGuideHistory::IDD, CDlgAutoGuideHistory, AFX_GALLERY_ONE_LOOK, GalleryHistory)

/*
 * Plots the dX and dY values handed to Add as two curves that scroll sideways, with zero and
 * plus/minus scale lines over them. The window is modeless and is hidden rather than destroyed, so
 * the points outlast closing it. Add stores a point and then either scrolls to the end or redraws.
 * DrawItems and DrawAxes both place heights through PlotScale and ValueToY, which keeps curves and
 * lines on the same scale.
 */
#include "DlgAutoGuideHistory.h"

#include <algorithm>
#include <cmath>

#include "Controls.h"
#include "Dc.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "GdiObject.h"
#include "IconStrip.h"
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
    // A null parent is refused here; a valid one is remembered for later calls of Show.
    if (!parent) return FALSE;
    m_pParent = parent;
    return CHistoryDialog::Create(IDD, parent);
}

// The window is made at the first showing and reused after that. A null parent keeps the stored
// one, and hiding a window that was never made succeeds without doing anything.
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
    // The scale is stored before the window appears and is accepted even when there is no window
    // yet.
    m_Data.SetScale(scaleX, scaleY);
    return Show(nullptr, show);
}

BOOL CDlgAutoGuideHistory::OnInitDialog()
{
    // A new window starts empty: points that Add stored before it existed are dropped here.
    m_Data.RemoveAll();
    return CHistoryDialog::OnInitDialog();
}

// Neither handler calls the base, so closing only hides the window and Add goes on collecting.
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
    // The newest point lies at (count - 1) * kItemWidth. If that width were 5 and the graph 300
    // wide, the 61st point would fall at 300, just outside, and the view has to scroll. An enabled
    // bar means the history is already scrolling, so the view follows the newest point.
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

// Both series share the larger scale, so their curves can be compared directly. A scale that is
// not finite, or not above kMinScale, is replaced by kMinScale, because ValueToY divides by the
// result.
double CDlgAutoGuideHistory::PlotScale() const
{
    const double m = std::max(m_Data.GetScaleX(), m_Data.GetScaleY());
    return std::isfinite(m) && m > kMinScale ? m : kMinScale;
}

// The height spans six scales, from +3 at the top to -3 at the bottom. With scale 0.8 and height
// 120, the value 0.8 gives 120 - 3.2 * 120 / 4.8 = 40, zero gives 60 and -0.8 gives 80.
int CDlgAutoGuideHistory::ValueToY(double v, double scale, int height)
{
    const double y = height - (v + 3.0 * scale) * height / (6.0 * scale);
    // Far outside values are still drawn outside the graph (clipped there), never wrapped around.
    return static_cast<int>(std::lround(std::clamp(y, -1.0e6, 1.0e6)));
}

std::vector<AfxGraphInk> CDlgAutoGuideHistory::Inks()
{
    // Curves and legend stand on the strip's ground, the window colour.
    return AfxGraphInks({kColorX, kColorY}, GetSysColor(COLOR_WINDOW));
}

void CDlgAutoGuideHistory::DrawMark(CDC* dc, int x, int y, const AfxGraphInk& ink)
{
    // A series that shares the other's colour (a scheme with one colour that reads) draws hollow marks.
    CPen pen(PS_SOLID, 1, ink.colour);
    CBrush brush(ink.shared ? GetSysColor(COLOR_WINDOW) : ink.colour);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    // Ellipse leaves out the right and bottom edge, so the + 1 centres a mark 7 pixels wide on the
    // point.
    dc->Ellipse(x - kRadius, y - kRadius, x + kRadius + 1, y + kRadius + 1);
    // The old pen and brush go back before the local ones are destroyed, since a GDI object must
    // not be deleted while selected.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void CDlgAutoGuideHistory::DrawItems(CDC* dc)
{
    CRect client;
    if (CWnd* graph = GetDlgItem(IDC_GRAPH)) graph->GetClientRect(&client);
    const int height = client.Height();
    const double m = PlotScale();
    const std::vector<AfxGraphInk> inks = Inks();
    // Each series' line first, then its marks over it, so that a line never runs over its own marks.
    for (int axis = 0; axis < 2; ++axis) {
        const auto at = [&](int i) {
            const CAGData d = m_Data.GetAt(i);
            // x counts from the oldest point, not from the left edge of the visible part.
            return CPoint(kItemWidth * i, ValueToY(axis == 0 ? d.dX : d.dY, m, height));
        };
        CPen pen(PS_SOLID, 1, inks[axis].colour);
        CPen* oldPen = dc->SelectObject(&pen);
        for (int i = 0; i < m_Data.GetCount(); ++i) {
            const CPoint p = at(i);
            // The first point only sets the start, so a history of one point shows a mark and no
            // line.
            if (i == 0)
                dc->MoveTo(p.x, p.y);
            else
                dc->LineTo(p.x, p.y);
        }
        dc->SelectObject(oldPen);
        for (int i = 0; i < m_Data.GetCount(); ++i) {
            const CPoint p = at(i);
            DrawMark(dc, p.x, p.y, inks[axis]);
        }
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
    // The axes are drawn on the dialog and not in the graph control, so its rectangle is needed in
    // the dialog's client coordinates and graph.top is added to each height.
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
    // The upper label sits above its line and the lower one below, so neither text is crossed by
    // its own line.
    dc->TextOut(graph.left + 2, yPlus - lineHeight, plus);
    dc->TextOut(graph.left + 2, yMinus + 1, minus);
    const std::vector<AfxGraphInk> inks = Inks();
    const CSize dy = dc->GetTextExtent("dY");
    // The trailing space is measured too and makes the gap between the two names.
    const CSize dx = dc->GetTextExtent("dX ");
    if (inks[1].shared) {
        // One colour for both: each name follows a sample of its series' mark.
        const int mark = 2 * kRadius + 3;
        const int yMark = graph.top + 2 + dy.cy / 2;
        const int xY = graph.right - 2 - dy.cx, xX = xY - mark - dx.cx;
        DrawMark(dc, xX - mark + kRadius, yMark, inks[0]);
        DrawMark(dc, xY - mark + kRadius, yMark, inks[1]);
        dc->SetTextColor(inks[0].colour);
        dc->TextOut(xX, graph.top + 2, "dX");
        dc->SetTextColor(inks[1].colour);
        dc->TextOut(xY, graph.top + 2, "dY");
    } else {
        dc->SetTextColor(inks[0].colour);
        dc->TextOut(graph.right - 2 - dy.cx - dx.cx, graph.top + 2, "dX");
        dc->SetTextColor(inks[1].colour);
        dc->TextOut(graph.right - 2 - dy.cx, graph.top + 2, "dY");
    }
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
    // Points are added after the window exists, because its initialisation empties the data. With
    // a scale of at least 0.8 the graph reaches 2.4 or more each way, so the sample curves fit.
    for (int i = 0; i < 60; ++i)
        dlg->Add({1.2 * std::sin(i * 0.25), 0.9 * std::cos(i * 0.17) - 0.2});
    return dlg;
}
}  // namespace

AFX_GALLERY_WINDOW("guidedlg", CDlgAutoGuideHistory::IDD, CDlgAutoGuideHistory, AFX_GALLERY_ONE_LOOK, GalleryHistory)

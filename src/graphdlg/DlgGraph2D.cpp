/*
 * Graphs the image values along a line between two points, with scale labels, a scroll bar and a
 * modal settings dialog. Show stores the image and the end points; the magnification field, its
 * spin and the settings dialog change members, and all of them end in UpdateGraph. That method
 * hands the settings to m_Graph, has it calculate, and then sets the scroll bar and the labels
 * from the result. m_nCount, the sample count from Calc, decides with the magnification whether
 * the graph scrolls: m_nScrollState is 1 when it does, 2 when it fits and 0 when that must be
 * worked out again.
 */
#include "DlgGraph2D.h"

#include <algorithm>
#include <cmath>

#include "Controls.h"
#include "DataExchange.h"
#include "Dc.h"
#include "DialogTemplates.h"
#include "Document.h"
#include "Gallery.h"
#include "Keys.h"
#include "NumericDDX.h"
#include "VelImage.h"
#include "ui_10032_DlgGraph2DSetup.h"
#include "ui_10043_DlgGraph2D.h"

AFX_DIALOG_TEMPLATE(10032, Dlg10032)
AFX_DIALOG_TEMPLATE(10043, Dlg10043)

namespace {

constexpr const char* kGraph2DSection = "DlgGraph2D";
constexpr double kGraph2DMaxMag = 50.0;
constexpr double kGraph2DMinMag = 0.1;
constexpr UINT kGraph2DChars = 7;

// The setup dialog's edits and their spins, per plane: minimum edit, its spin, maximum edit, its spin.
constexpr int kFixedIds[3][4] = {{1330, 1331, 1332, 1333}, {1336, 1337, 1338, 1339}, {1340, 1342, 1343, 1344}};
constexpr int kGrayId = 1341;
constexpr int kAutoId = 1334;
constexpr int kLevelsId = 1422;
constexpr int kFixedId = 1335;

// These ids belong to the graph window; 1344 is also a spin in the settings dialog's table, which
// is a separate window.
constexpr int kUpperIds[3] = {1344, 1345, 1346};
// The lower ids run downwards, so index 2 is the lowest id, 1347. UpdateGraph puts the minimum of
// a one-plane graph there.
constexpr int kLowerIds[3] = {1349, 1348, 1347};

// Scale labels with as many decimals as the range needs.
CString ScaleText(double value, double range)
{
    // A range of 250 gives a step of 1, a range of 12 gives 0.01 and a range of 0.5 gives 0.0001.
    // The magnitude is used, so a reversed range is treated alike.
    const double step = std::fabs(range) >= 100.0 ? 1.0 : (std::fabs(range) >= 1.0 ? 0.01 : 0.0001);
    return CFltPtrCtrl().Str(value, step);
}

}  // namespace

// ---- settings dialog

BEGIN_MESSAGE_MAP(CDlgGraph2DSetup, CDialog)
    ON_BN_CLICKED(kAutoId, OnScale)
    ON_BN_CLICKED(kLevelsId, OnScale)
    ON_BN_CLICKED(kFixedId, OnScale)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, 1331, 1344, OnDeltapos)
END_MESSAGE_MAP()

CDlgGraph2DSetup::CDlgGraph2DSetup(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CDlgGraph2DSetup::OnInitDialog()
{
    CDialog::OnInitDialog();
    // EnableFixed reads the scale buttons, so it has to follow the base class, whose initial data
    // exchange sets them.
    EnableFixed();
    return TRUE;
}

void CDlgGraph2DSetup::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, kGrayId, m_bGray);
    if (dx->m_bSaveAndValidate) {
        // With neither of the other two buttons checked the scale is 0, automatic.
        m_nScale = IsDlgButtonChecked(kLevelsId) ? 1 : (IsDlgButtonChecked(kFixedId) ? 2 : 0);
    } else {
        const int ids[3] = {kAutoId, kLevelsId, kFixedId};
        // The clamp guarantees that one button is checked even for a stored scale out of range: 7
        // selects the fixed range.
        for (int i = 0; i < 3; ++i) CheckDlgButton(ids[i], i == std::clamp(m_nScale, 0, 2) ? 1 : 0);
    }
    for (int p = 0; p < 3; ++p) {
        DDX_Double(dx, kFixedIds[p][0], m_dMin[p], TRUE, kGraph2DChars);
        DDX_Double(dx, kFixedIds[p][2], m_dMax[p], TRUE, kGraph2DChars);
    }
}

void CDlgGraph2DSetup::EnableFixed()
{
    const BOOL fixed = IsDlgButtonChecked(kFixedId) ? TRUE : FALSE;
    for (const auto& row : kFixedIds)
        for (int id : row)
            if (CWnd* item = GetDlgItem(id)) item->EnableWindow(fixed);
}

void CDlgGraph2DSetup::OnScale() { EnableFixed(); }

void CDlgGraph2DSetup::OnDeltapos(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* updown = reinterpret_cast<NMUPDOWN*>(header);
    double* value = nullptr;
    // The message map covers every id from 1331 to 1344, and not all of them are spins in the
    // table; for the others value stays null and nothing happens.
    for (int p = 0; p < 3; ++p) {
        if (static_cast<int>(header->idFrom) == kFixedIds[p][1]) value = &m_dMin[p];
        if (static_cast<int>(header->idFrom) == kFixedIds[p][3]) value = &m_dMax[p];
    }
    // Reads all the fields first, so numbers typed but not yet stored survive the
    // UpdateData(FALSE) below.
    if (!value || !UpdateData(TRUE)) return;
    double step = 1.0;
    // GetKeyState is negative while the key is down. Shift is tested first and wins when both keys
    // are held.
    if (GetKeyState(VK_SHIFT) < 0) step = 10.0;
    else if (GetKeyState(VK_CONTROL) < 0) step = 0.1;
    *value += updown->iDelta <= 0 ? step : -step;
    UpdateData(FALSE);
}

// ---- the window

BEGIN_MESSAGE_MAP(CDlgGraph2D, CGraphWindow)
    ON_WM_PAINT()
    ON_WM_HSCROLL()
    ON_WM_DESTROY()
    ON_EN_CHANGE(IDC_HRZMAG, OnChangeHrzMag)
    ON_NOTIFY(UDN_DELTAPOS, IDC_HRZMAG_SPIN, OnDeltaposHrzMag)
    ON_BN_CLICKED(IDC_SETUP, OnSetup)
    ON_BN_CLICKED(IDC_CAPTURE, OnCapture)
END_MESSAGE_MAP()

CDlgGraph2D::CDlgGraph2D(CWnd* parent) : CGraphWindow(IDD, parent) {}

BOOL CDlgGraph2D::Create(CWnd* parent) { return CPicDialog::Create(IDD, parent); }

BOOL CDlgGraph2D::OnInitDialog()
{
    CGraphWindow::OnInitDialog();
    m_Graph.SubclassDlgItem(IDC_GRAPH, this);
    // There is nothing to scroll until UpdateScroll has a sample count to work with.
    if (auto* bar = dynamic_cast<CScrollBar*>(GetDlgItem(IDC_SCROLL))) bar->EnableWindow(FALSE);
    return TRUE;
}

void CDlgGraph2D::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_COORD, m_strCoord);
    DDX_Double(dx, IDC_HRZMAG, m_dHrzMag, FALSE, kGraph2DChars);
    for (int p = 0; p < 3; ++p) {
        DDX_Text(dx, kUpperIds[p], m_strUpper[p]);
        DDX_Text(dx, kLowerIds[p], m_strLower[p]);
    }
}

void CDlgGraph2D::UpdateRegistry(BOOL save, const char*)
{
    CPicDialog::UpdateRegistry(save, kGraph2DSection);
    int gray = m_bGray ? 1 : 0;
    UpdateReg(kGraph2DSection, "GRAY", 0, gray, CRegistry::flag, save);
    m_bGray = gray ? TRUE : FALSE;
    // Zero is replaced before the exchange so that it is not saved, and again afterwards in case
    // it was loaded: UpdateScroll and OnHScroll divide by the magnification.
    if (m_dHrzMag == 0.0) m_dHrzMag = 1.0;
    UpdateReg(kGraph2DSection, "HRZMAG", 1.0, m_dHrzMag, save);
    if (m_dHrzMag == 0.0) m_dHrzMag = 1.0;
    UpdateReg(kGraph2DSection, "VRTSCALE", 1, m_nVrtScale, CRegistry::integer, save);
    const char* minNames[3] = {"MIN_R", "MIN_G", "MIN_B"};
    const char* maxNames[3] = {"MAX_R", "MAX_G", "MAX_B"};
    for (int p = 0; p < 3; ++p) {
        UpdateReg(kGraph2DSection, minNames[p], 0.0, m_dMin[p], save);
        UpdateReg(kGraph2DSection, maxNames[p], 1000.0, m_dMax[p], save);
    }
}

void CDlgGraph2D::Show(CDocument* doc, CVelImage* image, CPoint p1, CPoint p2)
{
    // Without a window there are no controls to fill, so the window must be created before Show is
    // called.
    if (!GetSafeHwnd()) return;
    Retarget(doc, image);
    m_nX1 = p1.x;
    m_nY1 = p1.y;
    m_nX2 = p2.x;
    m_nY2 = p2.y;
    m_strCoord.Format("(%d,%d)-(%d,%d)", p1.x, p1.y, p2.x, p2.y);
    if (m_dHrzMag == 0.0) m_dHrzMag = 1.0;
    Refresh();
    UpdateGraph();
}

void CDlgGraph2D::UpdateGraph()
{
    if (!GetSafeHwnd()) return;
    // The settings dialog and the graph number the scales differently: 0 (automatic) goes to
    // VrtScale as 1, 1 (levels) goes as 0, and 2 (fixed) is the same in both and also needs a
    // range per plane.
    switch (m_nVrtScale) {
    case 1: m_Graph.VrtScale(0); break;
    case 2:
        m_Graph.VrtScale(2);
        for (int p = 0; p < 3; ++p) m_Graph.VrtScaleRange(m_dMin[p], m_dMax[p], p);
        break;
    default: m_Graph.VrtScale(1); break;
    }
    m_Graph.Gray(m_bGray);
    m_Graph.HrzMag(m_dHrzMag);
    // A new magnification discards the scroll state, so UpdateScroll sets the bar up again
    // whichever way it decides.
    if (m_dHrzMag != m_dLastMag) {
        m_dLastMag = m_dHrzMag;
        m_nScrollState = 0;
    }
    // The scale, gray and magnification settings go in before Calc, and UpdateScroll comes after
    // it because it needs the new m_nCount.
    if (m_pImage) m_nCount = m_Graph.Calc(m_pImage, CPoint(m_nX1, m_nY1), CPoint(m_nX2, m_nY2));
    UpdateScroll();
    Invalidate();

    // Cleared first, so the labels of a three-plane image do not linger when a one-plane image or
    // an empty result follows.
    for (int p = 0; p < 3; ++p) {
        m_strUpper[p].Empty();
        m_strLower[p].Empty();
    }
    if (m_nCount > 0) {
        if (m_Graph.GetPlaneCount() == 1) {
            double lo = 0.0, hi = 0.0;
            m_Graph.GetMinMax(&lo, &hi, 0);
            m_strUpper[0] = ScaleText(hi, hi - lo);
            m_strLower[2] = ScaleText(lo, hi - lo);
        } else {
            const char* names[3] = {"R:%s", "G:%s", "B:%s"};
            for (int p = 0; p < 3; ++p) {
                double lo = 0.0, hi = 0.0;
                m_Graph.GetMinMax(&lo, &hi, p);
                m_strUpper[p].Format(names[p], ScaleText(hi, hi - lo).GetString());
                m_strLower[p].Format(names[p], ScaleText(lo, hi - lo).GetString());
            }
        }
    }
    Refresh();
}

// The part of the graph that does not fit, in screen pixels: 320 samples at magnification 2 in a
// control 400 wide give 240. Negative when the graph is narrower than the control; UpdateScroll
// raises that to 0.
int CDlgGraph2D::ScrollRange()
{
    CRect item;
    m_Graph.GetClientRect(&item);
    return static_cast<int>(m_nCount * m_dHrzMag - item.Width());
}

void CDlgGraph2D::UpdateScroll()
{
    auto* bar = dynamic_cast<CScrollBar*>(GetDlgItem(IDC_SCROLL));
    if (!bar || !m_Graph.GetSafeHwnd()) return;
    CRect item;
    m_Graph.GetClientRect(&item);
    if (static_cast<int>(m_nCount * m_dHrzMag) < item.Width()) {
        // This method runs on every paint, so the bar is only disabled on the change to this
        // state.
        if (m_nScrollState != 2) {
            bar->SetScrollRange(0, 0, FALSE);
            bar->EnableWindow(FALSE);
            m_nScrollState = 2;
        }
        m_Graph.ShiftX(0);
        m_nScrollPos = 0;
        return;
    }
    const int range = std::max(ScrollRange(), 0);
    if (m_nScrollState != 1) {
        bar->EnableWindow(TRUE);
        m_nScrollState = 1;
    }
    // The range follows the sample count too, not only the magnification.
    bar->SetScrollRange(0, range, FALSE);
    // A shorter line or a smaller magnification can leave the old position beyond the end: 240
    // becomes 100 when the range shrinks to 100.
    m_nScrollPos = std::clamp(m_nScrollPos, 0, range);
    bar->SetScrollPos(m_nScrollPos, TRUE);
    // The bar counts screen pixels and ShiftX takes samples, negative to move the graph left:
    // position 240 at magnification 2 gives -120.
    m_Graph.ShiftX(static_cast<int>(-m_nScrollPos / m_dHrzMag));
}

void CDlgGraph2D::OnPaint()
{
    // Constructing the paint context validates the window; without it Windows would keep sending
    // WM_PAINT.
    CPaintDC dc(this);
    UpdateScroll();
}

void CDlgGraph2D::OnHScroll(UINT code, UINT pos, CScrollBar* bar)
{
    auto* own = dynamic_cast<CScrollBar*>(GetDlgItem(IDC_SCROLL));
    // Scroll messages from another bar are ignored, as are those that arrive while the whole graph
    // fits.
    if (!own || (bar && bar != own) || m_nScrollState != 1) return;
    const int next = ScrollTo(own, code, pos, m_nScrollPos);
    // A negative result from ScrollTo means there is no new position.
    if (next < 0) return;
    m_nScrollPos = next;
    m_Graph.ShiftX(static_cast<int>(-next / m_dHrzMag));
    m_Graph.Invalidate();
    Invalidate();
}

void CDlgGraph2D::OnChangeHrzMag()
{
    if (m_bInUpdate) return;
    const double before = m_dHrzMag;
    m_bInUpdate = true;
    const BOOL ok = UpdateData(TRUE);
    m_bInUpdate = false;
    if (!ok || m_dHrzMag == 0.0) {
        m_dHrzMag = before;  // a field being typed ("0.") changes nothing yet
        return;
    }
    // Only the upper limit applies to typed numbers: 80 becomes 50.
    m_dHrzMag = std::min(m_dHrzMag, kGraph2DMaxMag);
    UpdateGraph();
}

void CDlgGraph2D::OnDeltaposHrzMag(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* updown = reinterpret_cast<NMUPDOWN*>(header);
    m_bInUpdate = true;
    UpdateData(TRUE);
    m_bInUpdate = false;
    m_dHrzMag += updown->iDelta <= 0 ? 0.1 : -0.1;
    // Rounding to tenths stops the error of repeated 0.1 steps from building up and brings typed
    // values onto the grid: 1.23 stepped up gives 1.3. The lower limit keeps a step down from 0.1
    // from reaching zero.
    m_dHrzMag = std::clamp(std::round(m_dHrzMag * 10.0) / 10.0, kGraph2DMinMag, kGraph2DMaxMag);
    UpdateGraph();
}

void CDlgGraph2D::OnSetup()
{
    // The dialog works on copies, so Cancel leaves the graph's settings as they were.
    CDlgGraph2DSetup setup(this);
    setup.m_bGray = m_bGray;
    setup.m_nScale = m_nVrtScale;
    for (int p = 0; p < 3; ++p) {
        setup.m_dMin[p] = m_dMin[p];
        setup.m_dMax[p] = m_dMax[p];
    }
    if (setup.DoModal() != IDOK) return;
    m_bGray = setup.m_bGray;
    m_nVrtScale = setup.m_nScale;
    for (int p = 0; p < 3; ++p) {
        m_dMin[p] = setup.m_dMin[p];
        m_dMax[p] = setup.m_dMax[p];
    }
    UpdateGraph();
}

void CDlgGraph2D::OnCapture()
{
    // Both are needed: the image as the source and the document for the title.
    if (!m_pImage || !m_pDoc) return;
    m_Graph.MakeImage(m_pImage, m_pDoc->GetTitle());
}

void CDlgGraph2D::OnDestroy() { CGraphWindow::OnDestroy(); }

AFX_GALLERY_WINDOW("graphdlg", CDlgGraph2D::IDD, CDlgGraph2D, AFX_GALLERY_ONE_LOOK, []() {
    // The image and the document are static because the window goes on using them after this
    // function returns; for the same reason the document must not delete itself.
    static CVelImage image(-32, 320, 200, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            *image.GetImageAdr(x, y, 0) =
                static_cast<float>(1000.0 + 800.0 * std::exp(-((x - 160.0) * (x - 160.0) + (y - 100.0) * (y - 100.0)) / 300.0) +
                                   40.0 * std::sin(x / 9.0));
    // The sample is a bump of 800 on a base of 1000 with a ripple of 40, so its values lie between
    // 960 and 1840, inside these levels. The line shown, row 100, runs through the peak.
    image.SetLevel(0, 900.0, 1900.0);
    static CDocument doc;
    doc.m_bAutoDelete = FALSE;
    doc.SetTitle("M42.fts");
    auto window = std::make_unique<CDlgGraph2D>();
    window->Create(nullptr);
    window->Show(&doc, &image, CPoint(0, 100), CPoint(319, 100));
    return std::unique_ptr<CWnd>(std::move(window));
})

AFX_GALLERY_DIALOG("graphdlg", CDlgGraph2DSetup)

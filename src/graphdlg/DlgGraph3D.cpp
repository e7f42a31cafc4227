/*
 * Shows a rectangle of an image as a surface that can be turned, magnified and scrolled, with its
 * scale chosen in a settings dialog. Show takes the image and rectangle; UpdateGraph passes the
 * members on to m_Graph, has it calculated and gets the bounding rectangle in m_rcBound, from
 * which UpdateScroll sets the scroll bars and the drawing's shift. The turn, magnification and
 * setup handlers change members and go through UpdateGraph, while scrolling needs only
 * UpdateScroll and a repaint. m_bInUpdate keeps writes to the edit fields from being read back as
 * typing.
 */
#include "DlgGraph3D.h"

#include <algorithm>
#include <cmath>

#include "Controls.h"
#include "DataExchange.h"
#include "Dc.h"
#include "DialogTemplates.h"
#include "Document.h"
#include "Gallery.h"
#include "NumericDDX.h"
#include "VelImage.h"
#include "ui_10044_DlgGraph3D.h"
#include "ui_10045_DlgGraph3DSetup.h"

AFX_DIALOG_TEMPLATE(10044, Dlg10044)
AFX_DIALOG_TEMPLATE(10045, Dlg10045)

namespace {

constexpr const char* kGraph3DSection = "DlgGraph3D";
constexpr double kGraph3DMaxMag = 10.0;
constexpr double kGraph3DMinMag = 0.1;
constexpr UINT kGraph3DChars = 7;

constexpr int kMinId = 1357, kMinSpinId = 1358, kMaxId = 1359, kMaxSpinId = 1360;
// A button's place in these arrays is the number kept in m_nScale or m_nValue, so the order must
// match the meanings given in the header.
constexpr int kScaleIds[3] = {1362, 1363, 1364};
constexpr int kValueIds[3] = {1365, 1366, 1367};

// The arrow buttons and their bitmaps.
constexpr int kArrowIds[4] = {CDlgGraph3D::IDC_LEFT, CDlgGraph3D::IDC_RIGHT, CDlgGraph3D::IDC_UP, CDlgGraph3D::IDC_DOWN};
// Entry i belongs to the button in kArrowIds[i]; change both arrays together.
constexpr UINT kArrowBitmaps[4] = {10064, 10066, 10067, 10068};

void CheckOne(CWnd* dialog, const int (&ids)[3], int choice)
{
    for (int i = 0; i < 3; ++i) dialog->CheckDlgButton(ids[i], i == choice ? 1 : 0);
}

int CheckedOne(CWnd* dialog, const int (&ids)[3])
{
    for (int i = 0; i < 3; ++i)
        if (dialog->IsDlgButtonChecked(ids[i])) return i;
    return 0;
}

}  // namespace

// ---- settings dialog

BEGIN_MESSAGE_MAP(CDlgGraph3DSetup, CDialog)
    ON_BN_CLICKED(1362, OnScale)
    ON_BN_CLICKED(1363, OnScale)
    ON_BN_CLICKED(1364, OnScale)
    ON_NOTIFY(UDN_DELTAPOS, kMinSpinId, OnDeltapos)
    ON_NOTIFY(UDN_DELTAPOS, kMaxSpinId, OnDeltapos)
END_MESSAGE_MAP()

CDlgGraph3DSetup::CDlgGraph3DSetup(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CDlgGraph3DSetup::OnInitDialog()
{
    CDialog::OnInitDialog();
    EnableFixed();
    return TRUE;
}

void CDlgGraph3DSetup::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    if (dx->m_bSaveAndValidate) {
        m_nScale = CheckedOne(this, kScaleIds);
        m_nValue = CheckedOne(this, kValueIds);
    } else {
        // A value outside 0 to 2 would leave the whole group unchecked; clamped, 7 checks the last
        // button.
        CheckOne(this, kScaleIds, std::clamp(m_nScale, 0, 2));
        CheckOne(this, kValueIds, std::clamp(m_nValue, 0, 2));
    }
    DDX_Double(dx, kMaxId, m_dMax, TRUE, kGraph3DChars);
    DDX_Double(dx, kMinId, m_dMin, TRUE, kGraph3DChars);
}

void CDlgGraph3DSetup::EnableFixed()
{
    // Asks the button rather than m_nScale, which changes only when the data exchange runs.
    const BOOL fixed = IsDlgButtonChecked(kScaleIds[2]) ? TRUE : FALSE;
    for (int id : {kMinId, kMinSpinId, kMaxId, kMaxSpinId})
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(fixed);
}

void CDlgGraph3DSetup::OnScale() { EnableFixed(); }

void CDlgGraph3DSetup::OnDeltapos(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // Takes over what was typed in both fields first, as UpdateData(FALSE) below rewrites them
    // from the members; a failed exchange ends the step.
    if (!UpdateData(TRUE)) return;
    const auto* updown = reinterpret_cast<NMUPDOWN*>(header);
    double& value = static_cast<int>(header->idFrom) == kMinSpinId ? m_dMin : m_dMax;
    // A negative or zero iDelta counts up, so 100 becomes 101; a positive one makes it 99.
    value += updown->iDelta <= 0 ? 1.0 : -1.0;
    UpdateData(FALSE);
}

// ---- the window

BEGIN_MESSAGE_MAP(CDlgGraph3D, CGraphWindow)
    ON_WM_PAINT()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_DESTROY()
    ON_COMMAND_RANGE(IDC_UP, IDC_RIGHT, OnTurn)
    ON_EN_CHANGE(IDC_MAG, OnChangeMag)
    ON_EN_CHANGE(IDC_VMAG, OnChangeMag)
    ON_NOTIFY(UDN_DELTAPOS, IDC_MAG_SPIN, OnDeltaposMag)
    ON_NOTIFY(UDN_DELTAPOS, IDC_VMAG_SPIN, OnDeltaposMag)
    ON_BN_CLICKED(IDC_SETUP, OnSetup)
    ON_BN_CLICKED(IDC_CAPTURE, OnCapture)
END_MESSAGE_MAP()

CDlgGraph3D::CDlgGraph3D(CWnd* parent) : CGraphWindow(IDD, parent) {}

BOOL CDlgGraph3D::Create(CWnd* parent) { return CPicDialog::Create(IDD, parent); }

BOOL CDlgGraph3D::OnInitDialog()
{
    CGraphWindow::OnInitDialog();
    m_Graph.SubclassDlgItem(IDC_GRAPH, this);
    Refresh();
    for (int i = 0; i < 4; ++i) {
        auto* button = dynamic_cast<CButton*>(GetDlgItem(kArrowIds[i]));
        if (button && m_bmpArrows[i].LoadBitmap(kArrowBitmaps[i]))
            button->SetBitmap(reinterpret_cast<HBITMAP>(&m_bmpArrows[i]));
    }
    for (int id : {IDC_HSCROLL, IDC_VSCROLL})
        if (CWnd* bar = GetDlgItem(id)) bar->EnableWindow(FALSE);
    return TRUE;
}

void CDlgGraph3D::OnDestroy()
{
    CGraphWindow::OnDestroy();
    for (int i = 0; i < 4; ++i) {
        // The button lets go of the bitmap before it is deleted, so it is not left with a deleted
        // object.
        if (auto* button = dynamic_cast<CButton*>(GetDlgItem(kArrowIds[i]))) button->SetBitmap(nullptr);
        m_bmpArrows[i].DeleteObject();
    }
}

void CDlgGraph3D::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Double(dx, IDC_VMAG, m_dVmag, FALSE, kGraph3DChars);
    DDX_Text(dx, IDC_COORD, m_strCoord);
    DDX_Double(dx, IDC_MAG, m_dMag, FALSE, kGraph3DChars);
}

// Loads or saves by the save flag, in a fixed section; the section argument is ignored. A zero
// magnification is replaced by 1 before saving and again after loading, so a zero is neither
// stored nor used.
void CDlgGraph3D::UpdateRegistry(BOOL save, const char*)
{
    CPicDialog::UpdateRegistry(save, kGraph3DSection);
    for (double* mag : {&m_dVmag, &m_dMag})
        if (*mag == 0.0) *mag = 1.0;
    UpdateReg(kGraph3DSection, "Vmag", 1.0, m_dVmag, save);
    UpdateReg(kGraph3DSection, "Mag", 1.0, m_dMag, save);
    for (double* mag : {&m_dVmag, &m_dMag})
        if (*mag == 0.0) *mag = 1.0;
    UpdateReg(kGraph3DSection, "Roll", 45.0, m_dRoll, save);
    UpdateReg(kGraph3DSection, "Pitch", 45.0, m_dPitch, save);
    UpdateReg(kGraph3DSection, "Min", 0.0, m_dMin, save);
    UpdateReg(kGraph3DSection, "Max", 1000.0, m_dMax, save);
    UpdateReg(kGraph3DSection, "Level", 0, m_nLevel, CRegistry::integer, save);
    UpdateReg(kGraph3DSection, "Value", 2, m_nValue, CRegistry::integer, save);
}

void CDlgGraph3D::Show(CDocument* doc, CVelImage* image, CPoint p1, CPoint p2)
{
    if (!GetSafeHwnd()) return;
    Retarget(doc, image);
    m_nX1 = p1.x;
    m_nY1 = p1.y;
    m_nX2 = p2.x;
    m_nY2 = p2.y;
    m_strCoord.Format("(%d, %d) - (%d, %d)", p1.x, p1.y, p2.x, p2.y);
    // "(10, 20) - (300, 400)" has 21 characters and stays on one line; "(1000, 1000) - (1200,
    // 1200)" has 27 and is broken in two.
    if (m_strCoord.GetLength() > 23) m_strCoord.Format("(%d, %d)\n - (%d, %d)", p1.x, p1.y, p2.x, p2.y);
    if (m_dMag == 0.0) m_dMag = 1.0;
    if (m_dVmag == 0.0) m_dVmag = 1.0;
    Refresh();
    UpdateGraph();
}

void CDlgGraph3D::UpdateGraph()
{
    if (!m_pImage || !GetSafeHwnd()) return;
    m_Graph.SetLevel(m_nLevel);
    m_Graph.SetLevelMinMax(m_dMin, m_dMax);
    m_Graph.SetValue(m_nValue);
    m_Graph.SetMag(m_dMag);
    m_Graph.SetVmag(m_dVmag);
    // One turn is added or taken off, enough for steps of 5 degrees: 360 becomes 0 and -5 becomes
    // 355. The pitch is passed on as it stands.
    if (m_dRoll >= 360.0) m_dRoll -= 360.0;
    else if (m_dRoll < 0.0) m_dRoll += 360.0;
    m_Graph.SetRoll(m_dRoll);
    m_Graph.SetPitch(m_dPitch);
    // Comes after all the settings above and before UpdateScroll, which reads the m_rcBound filled
    // here.
    m_Graph.Calc(m_pImage, CPoint(m_nX1, m_nY1), CPoint(m_nX2, m_nY2), &m_rcBound);
    UpdateScroll();
    Invalidate();
    m_Graph.Invalidate();
}

void CDlgGraph3D::UpdateScroll()
{
    auto* hbar = dynamic_cast<CScrollBar*>(GetDlgItem(IDC_HSCROLL));
    auto* vbar = dynamic_cast<CScrollBar*>(GetDlgItem(IDC_VSCROLL));
    if (!hbar || !vbar || !m_Graph.GetSafeHwnd()) return;
    CRect client;
    m_Graph.GetClientRect(&client);

    if (m_rcBound.left >= client.left && m_rcBound.right <= client.right) {
        hbar->EnableWindow(FALSE);
        m_nHOffset = 0;
        m_Graph.SetShiftX(0);
    } else {
        // The larger overhang serves both sides, which keeps offset 0 at the middle. With a client
        // area from 0 to 200 and bounds from -30 to 210, overflow is 30, range 61, and offset 0
        // stands at position 31.
        const int overflow = std::max(client.left - m_rcBound.left, m_rcBound.right - client.right);
        const int range = 2 * overflow + 1;
        hbar->EnableWindow(TRUE);
        hbar->SetScrollRange(0, range, FALSE);
        const int pos = std::clamp(range / 2 + m_nHOffset + 1, 0, range);
        hbar->SetScrollPos(pos, TRUE);
        // Taken back from the clamped position, so an offset left from a larger surface is cut to
        // the new range.
        m_nHOffset = pos - range / 2 - 1;
        m_Graph.SetShiftX(-m_nHOffset);
    }
    if (m_rcBound.top >= client.top && m_rcBound.bottom <= client.bottom) {
        vbar->EnableWindow(FALSE);
        m_nVPos = 0;
        m_Graph.SetShiftY(0);
    } else {
        // Counts the overhang at the top: with a top of -40 the range is 41, and the shift runs
        // from 41 at position 0 down to 0 at position 41.
        const int range = std::max(client.top - m_rcBound.top, 0) + 1;
        vbar->EnableWindow(TRUE);
        vbar->SetScrollRange(0, range, FALSE);
        m_nVPos = std::clamp(m_nVPos, 0, range);
        vbar->SetScrollPos(m_nVPos, TRUE);
        m_Graph.SetShiftY(range - m_nVPos);
    }
}

void CDlgGraph3D::OnPaint()
{
    CPaintDC dc(this);
    UpdateScroll();
}

void CDlgGraph3D::OnHScroll(UINT code, UINT pos, CScrollBar* bar)
{
    auto* own = dynamic_cast<CScrollBar*>(GetDlgItem(IDC_HSCROLL));
    if (!own || (bar && bar != own)) return;
    int low = 0, high = 0;
    own->GetScrollRange(&low, &high);
    const int next = ScrollTo(own, code, pos, own->GetScrollPos());
    if (next < 0) return;
    // Inverse of the position formula in UpdateScroll, so the two must change together: with high
    // 61, position 31 gives offset 0.
    m_nHOffset = next - high / 2 - 1;
    UpdateScroll();
    Invalidate();
    m_Graph.Invalidate();
}

void CDlgGraph3D::OnVScroll(UINT code, UINT pos, CScrollBar* bar)
{
    auto* own = dynamic_cast<CScrollBar*>(GetDlgItem(IDC_VSCROLL));
    if (!own || (bar && bar != own)) return;
    const int next = ScrollTo(own, code, pos, m_nVPos);
    if (next < 0) return;
    m_nVPos = next;
    UpdateScroll();
    Invalidate();
    m_Graph.Invalidate();
}

// The message map's range relies on the four button ids being consecutive, 1346 to 1349.
void CDlgGraph3D::OnTurn(UINT id)
{
    switch (id) {
    case IDC_UP: m_dPitch += 5.0; break;
    case IDC_DOWN: m_dPitch -= 5.0; break;
    case IDC_LEFT: m_dRoll -= 5.0; break;
    case IDC_RIGHT: m_dRoll += 5.0; break;
    default: return;
    }
    UpdateGraph();
}

void CDlgGraph3D::OnChangeMag()
{
    if (m_bInUpdate) return;
    const double mag = m_dMag, vmag = m_dVmag;
    m_bInUpdate = true;
    const BOOL ok = UpdateData(TRUE);
    m_bInUpdate = false;
    if (!ok || m_dMag == 0.0 || m_dVmag == 0.0) {
        // a field being typed ("0.") changes nothing yet
        if (m_dMag == 0.0) m_dMag = mag;
        if (m_dVmag == 0.0) m_dVmag = vmag;
        return;
    }
    m_dMag = std::min(m_dMag, kGraph3DMaxMag);
    m_dVmag = std::min(m_dVmag, kGraph3DMaxMag);
    UpdateGraph();
    // Shows the capped value: a typed 25 turns into 10.
    Refresh();
}

void CDlgGraph3D::OnDeltaposMag(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // Stays raised over both exchanges, so that writing the stepped value does not set off
    // OnChangeMag.
    m_bInUpdate = true;
    UpdateData(TRUE);
    const auto* updown = reinterpret_cast<NMUPDOWN*>(header);
    double& value = static_cast<int>(header->idFrom) == IDC_MAG_SPIN ? m_dMag : m_dVmag;
    value += updown->iDelta <= 0 ? 0.1 : -0.1;
    // Rounded to tenths so that repeated steps do not gather binary error; 1.23 stepped up gives
    // 1.3. From 0.1 a step down would reach 0 and is held at 0.1.
    value = std::clamp(std::round(value * 10.0) / 10.0, kGraph3DMinMag, kGraph3DMaxMag);
    UpdateData(FALSE);
    m_bInUpdate = false;
    UpdateGraph();
}

void CDlgGraph3D::OnSetup()
{
    CDlgGraph3DSetup setup(this);
    // The dialog numbers its choices differently: levels 0, 1, 2 here are choices 1, 0, 2 there,
    // and values 0, 1, 2 are 1, 2, 0. The lines after DoModal map back, so both directions must
    // change together.
    setup.m_nScale = m_nLevel == 1 ? 0 : (m_nLevel == 0 ? 1 : 2);
    setup.m_dMin = m_dMin;
    setup.m_dMax = m_dMax;
    setup.m_nValue = m_nValue == 0 ? 1 : (m_nValue == 1 ? 2 : 0);
    if (setup.DoModal() != IDOK) return;
    m_nLevel = setup.m_nScale == 0 ? 1 : (setup.m_nScale == 1 ? 0 : 2);
    m_dMin = setup.m_dMin;
    m_dMax = setup.m_dMax;
    m_nValue = setup.m_nValue == 1 ? 0 : (setup.m_nValue == 2 ? 1 : 2);
    UpdateGraph();
}

void CDlgGraph3D::OnCapture()
{
    if (!m_pImage || !m_pDoc) return;
    m_Graph.MakeImage(m_pImage, m_pDoc->GetTitle());
}

AFX_GALLERY_WINDOW("graphdlg", CDlgGraph3D::IDD, CDlgGraph3D, AFX_GALLERY_ONE_LOOK, []() {
    // Image and document are static because the window still points to them after this function
    // returns.
    static CVelImage image(-32, 120, 100, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x)
            *image.GetImageAdr(x, y, 0) = static_cast<float>(
                1000.0 + 900.0 * std::exp(-((x - 60.0) * (x - 60.0) + (y - 50.0) * (y - 50.0)) / 200.0));
    // The surface is a single peak of 900 on a ground of 1000, centred at (60, 50), so these
    // levels span it exactly.
    image.SetLevel(0, 1000.0, 1900.0);
    static CDocument doc;
    doc.m_bAutoDelete = FALSE;
    doc.SetTitle("M42.fts");
    auto window = std::make_unique<CDlgGraph3D>();
    window->Create(nullptr);
    window->Show(&doc, &image, CPoint(30, 20), CPoint(89, 79));
    return std::unique_ptr<CWnd>(std::move(window));
})

AFX_GALLERY_DIALOG("graphdlg", CDlgGraph3DSetup)

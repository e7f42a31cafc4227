/*
 * Takes projection, coordinate system, rotation and refraction from the chart, keeps the radio
 * buttons consistent and sends the result back as one statement. The choices live both in the
 * members and in the buttons: InitControls parses the chart's replies and ShowControls ticks the
 * buttons, after which the buttons lead and ReadControls overwrites the members from them.
 * Projection clicks and repaints pass through SetCoordButtons, which greys coordinate systems and
 * may move the choice. The members hold table indices, so table order, switch cases and chart
 * names must change together.
 */
#include "DlgMode.h"

#include <iterator>

#include "ChartDlgPlacement.h"
#include "ChartReply.h"
#include "Controls.h"
#include "CorVel.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "ui_11018_DlgMode.h"

AFX_DIALOG_TEMPLATE(11018, Dlg11018)

namespace {

constexpr UINT IDS_MODE_SECTION = 11283;
constexpr UINT IDS_MODE_VALUE = 11284;

// Ties a radio button to the name used for it both in the chart's replies and in the statement
// sent on OK.
struct Named {
    int id;
    const char* name;
};
// Index order of the three radio groups.
constexpr Named kProjections[] = {{1005, "Zenithal"},      {1058, "Gnomonic"},     {1054, "Planisphere"},
                                  {1055, "Equirectangle"}, {1056, "Aitof"},        {1057, "SolarSystem"},
                                  {1059, "CelestialGlobe"}, {1012, "HemisphereGlobe"}};
// SetCoordButtons addresses these entries by number, so a reordering must be carried into its
// switch.
constexpr Named kCoordinates[] = {
    {1001, "Horizon"}, {1002, "EquatorialDateMean"}, {1003, "Ecliptic"}, {1004, "Galactic"}};
// Index 0 flips nothing, 1 flips both ways, 2 horizontally only, 3 vertically only; InitControls
// and OnOK both rely on this order.
constexpr int kRotations[] = {1051, 1052, 1053, 1060};
constexpr int IDC_GROUP_PROJECTION = 1064;
constexpr int IDC_GROUP_COORDINATE = 130;
constexpr int IDC_GROUP_ROTATION = 1065;
constexpr int IDC_REFRACTION = 1075;

// Gives the table position of the first ticked button, or -1 when none is ticked.
template <size_t N>
int CheckedIndex(CWnd* dialog, const Named (&table)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (dialog->IsDlgButtonChecked(table[i].id)) return static_cast<int>(i);
    return -1;
}

// Writes every button of the group, so an index of -1 clears them all.
template <size_t N>
void CheckIndex(CWnd* dialog, const Named (&table)[N], int index)
{
    for (size_t i = 0; i < N; ++i) dialog->CheckDlgButton(table[i].id, static_cast<int>(i) == index ? 1 : 0);
}

void Enable(CWnd* dialog, int id, bool on)
{
    if (CWnd* item = dialog->GetDlgItem(id)) item->EnableWindow(on ? TRUE : FALSE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgMode, CVelDialog)
    ON_BN_CLICKED(1005, OnRadioDefaultproj)
    ON_BN_CLICKED(1058, OnRadioOrthographicproj)
    ON_BN_CLICKED(1054, OnRadioPlanisphere)
    ON_BN_CLICKED(1055, OnRadioSquareproj)
    ON_BN_CLICKED(1056, OnRadioEitoghproj)
    ON_BN_CLICKED(1057, OnRadioSolarsystem)
    ON_BN_CLICKED(1059, OnRadioCelestialglobe)
    ON_BN_CLICKED(1012, OnRadioHemisphireGrobe)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CDlgMode::CDlgMode(CCorVel* chart, CCorVel* second, CWnd* parent) : CVelDialog(chart, second, IDD, parent) {}

CDlgMode::CDlgMode(CWnd* parent) : CVelDialog(IDD, parent) {}

// Only the addresses are kept: the strings must live until OnOK has written them. Either may be
// null and is then skipped.
void CDlgMode::SetViewModeInfoPtr(CString* projection, CString* coordinate)
{
    m_pstrProjection = projection;
    m_pstrCoordinate = coordinate;
}

CString CDlgMode::ProjectionName(int index)
{
    return index >= 0 && index < static_cast<int>(std::size(kProjections)) ? kProjections[index].name : "";
}

CString CDlgMode::CoordinateName(int index)
{
    return index >= 0 && index < static_cast<int>(std::size(kCoordinates)) ? kCoordinates[index].name : "";
}

BOOL CDlgMode::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    ChartDlgRestorePlacement(this, IDS_MODE_SECTION, IDS_MODE_VALUE);
    m_grpProjection.Attach(IDC_GROUP_PROJECTION, this);
    m_grpCoordinate.Attach(IDC_GROUP_COORDINATE, this);
    m_grpRotation.Attach(IDC_GROUP_ROTATION, this);
    int n = 0;
    // One running index over three groups: 8 projections, 4 coordinate systems and 4 rotations
    // fill the 16 elements of m_rdo exactly, so another table entry needs a larger array.
    for (const Named& p : kProjections) m_rdo[n++].Attach(p.id, this);
    for (const Named& c : kCoordinates) m_rdo[n++].Attach(c.id, this);
    for (int id : kRotations) m_rdo[n++].Attach(id, this);
    AttachControls();
    InitControls();
    return TRUE;
}

void CDlgMode::InitControls()
{
    const CString projection = AskChart(m_pCorVel, "? View.Projection");
    const CString coordinate = AskChart(m_pCorVel, "? View.Coordinate");
    const CString flipH = AskChart(m_pCorVel, "? View.Flip.Horizontal");
    const CString flipV = AskChart(m_pCorVel, "? View.Flip.Vertical");

    // -1 marks "no match" during the search; an unknown reply is reported and replaced by index 0,
    // so the dialog still opens with a valid choice.
    m_nProjection = -1;
    for (int i = 0; i < static_cast<int>(std::size(kProjections)); ++i)
        if (projection.CompareNoCase(kProjections[i].name) == 0) m_nProjection = i;
    if (m_nProjection < 0) {
        AfxMessageBox(CString("CDlgMode::InitControls(): Unknown return value. View.Projection = ") + projection);
        m_nProjection = 0;
    }
    // Decided from the member, since the buttons are not ticked yet and vProcs_ProjectionButtons
    // would read them.
    if (m_nProjection <= 1)
        vEnableViewOptions();
    else
        vDisableViewOptions();

    m_nCoordinate = -1;
    for (int i = 0; i < static_cast<int>(std::size(kCoordinates)); ++i)
        if (coordinate.CompareNoCase(kCoordinates[i].name) == 0) m_nCoordinate = i;
    if (m_nCoordinate < 0) {
        AfxMessageBox(CString("CDlgMode::InitControls(): Unknown return value. View.Coordinate = ") + coordinate);
        m_nCoordinate = 0;
    }

    // The first letters decide, and only capitals count: "TRUE" with "FALSE" gives 'T' and 'F',
    // hence 2, mirrored left to right.
    const char h = flipH.GetAt(0), v = flipV.GetAt(0);
    if (h == 'F' && v == 'F')
        m_nRotation = 0;
    else if (h == 'T' && v == 'T')
        m_nRotation = 1;
    else if (h == 'T' && v == 'F')
        m_nRotation = 2;
    else if (h == 'F' && v == 'T')
        m_nRotation = 3;
    else {
        AfxMessageBox("CDlgMode::InitControls(): Unknown return value. View.Flip");
        m_nRotation = 0;
    }

    m_bRefraction = AskStartsWithT(m_pCorVel, "? View.AtmosphericRefraction") ? 1 : 0;
    // The buttons must be ticked first: SetCoordButtons begins with ReadControls, which would
    // otherwise replace the values just parsed by the old button states.
    ShowControls();
    SetCoordButtons();
}

// Without a window the members keep their values; with one, a group without a ticked button yields
// -1.
void CDlgMode::ReadControls()
{
    if (!GetSafeHwnd()) return;
    m_nProjection = CheckedIndex(this, kProjections);
    m_nCoordinate = CheckedIndex(this, kCoordinates);
    m_nRotation = -1;
    for (int i = 0; i < 4; ++i)
        if (IsDlgButtonChecked(kRotations[i])) m_nRotation = i;
    m_bRefraction = IsDlgButtonChecked(IDC_REFRACTION) ? 1 : 0;
}

void CDlgMode::ShowControls()
{
    if (!GetSafeHwnd()) return;
    CheckIndex(this, kProjections, m_nProjection);
    CheckIndex(this, kCoordinates, m_nCoordinate);
    for (int i = 0; i < 4; ++i) CheckDlgButton(kRotations[i], i == m_nRotation ? 1 : 0);
    CheckDlgButton(IDC_REFRACTION, m_bRefraction ? 1 : 0);
}

// Starts from the buttons, not the members, and greys what the projection excludes. With 2 and 7
// the whole group is greyed but the choice stays as it was, and OnOK still sends it. Example:
// projection 6 with coordinate 3 falls back to 0, while projection 5 turns 0 into 2.
void CDlgMode::SetCoordButtons()
{
    ReadControls();
    bool group = true, horizon = true, equatorial = true, others = true;
    switch (m_nProjection) {
    case 0:
    case 1: break;
    case 2:
    case 7: group = horizon = equatorial = others = false; break;
    case 3:
    case 4:
        horizon = false;
        if (m_nCoordinate == 0) m_nCoordinate = 1;
        break;
    case 5:
        group = horizon = equatorial = others = false;
        if (m_nCoordinate == 0) m_nCoordinate = 2;
        break;
    case 6:
        others = false;
        if (m_nCoordinate == 2 || m_nCoordinate == 3) m_nCoordinate = 0;
        break;
    // No projection ticked: buttons and choice stay untouched.
    default: return;
    }
    Enable(this, IDC_GROUP_COORDINATE, group);
    Enable(this, kCoordinates[0].id, horizon);
    Enable(this, kCoordinates[1].id, equatorial);
    Enable(this, kCoordinates[2].id, others);
    Enable(this, kCoordinates[3].id, others);
    // Puts a moved choice into the buttons, or the next ReadControls would bring the old one back.
    CheckIndex(this, kCoordinates, m_nCoordinate);
}

void CDlgMode::vEnableViewOptions()
{
    Enable(this, IDC_GROUP_ROTATION, true);
    for (int id : kRotations) Enable(this, id, true);
}

void CDlgMode::vDisableViewOptions()
{
    Enable(this, IDC_GROUP_ROTATION, false);
    for (int id : kRotations) Enable(this, id, false);
}

void CDlgMode::vProcs_ProjectionButtons()
{
    ReadControls();
    if (m_nProjection == 0 || m_nProjection == 1)
        vEnableViewOptions();
    else
        vDisableViewOptions();
}

// Serves projections 0 and 1, the two that allow rotation and mirroring.
void CDlgMode::OnRadioDefaultproj()
{
    vEnableViewOptions();
    SetCoordButtons();
}

void CDlgMode::OnRadioOrthographicproj() { OnRadioDefaultproj(); }

// Shared by the six projections without field rotation; the ticked rotation is only greyed, not
// reset.
void CDlgMode::OnRadioPlanisphere()
{
    vDisableViewOptions();
    SetCoordButtons();
}

void CDlgMode::OnRadioSquareproj() { OnRadioPlanisphere(); }
void CDlgMode::OnRadioEitoghproj() { OnRadioPlanisphere(); }
void CDlgMode::OnRadioSolarsystem() { OnRadioPlanisphere(); }
void CDlgMode::OnRadioCelestialglobe() { OnRadioPlanisphere(); }
void CDlgMode::OnRadioHemisphireGrobe() { OnRadioPlanisphere(); }

// Every repaint derives the enabled states from the buttons again, so a member set without
// ShowControls is lost here.
void CDlgMode::OnPaint()
{
    CVelDialog::OnPaint();
    vProcs_ProjectionButtons();
    SetCoordButtons();
}

void CDlgMode::OnOK()
{
    ReadControls();
    ChartDlgStorePlacement(this, IDS_MODE_SECTION, IDS_MODE_VALUE);
    const CString projection = ProjectionName(m_nProjection);
    const CString coordinate = CoordinateName(m_nCoordinate);
    // Reverses the decoding in InitControls: rotation 1 sets both flips, 2 only the horizontal and
    // 3 only the vertical one.
    const bool flipH = m_nRotation == 1 || m_nRotation == 2;
    const bool flipV = m_nRotation == 1 || m_nRotation == 3;
    const CString statement = "View.Projection = " + projection + "; View.Coordinate = " + coordinate +
                              "; View.Flip.Horizontal = " + (flipH ? "TRUE" : "FALSE") +
                              "; View.Flip.Vertical = " + (flipV ? "TRUE" : "FALSE") +
                              "; View.AtmosphericRefraction = " + (m_bRefraction ? "TRUE" : "FALSE");
    // Without a chart nothing is sent, but the caller still receives the names and the dialog
    // closes.
    if (m_pCorVel) m_pCorVel->Doit(statement);
    if (m_pstrCoordinate) *m_pstrCoordinate = coordinate;
    if (m_pstrProjection) *m_pstrProjection = projection;
    EndDialog(IDOK);
}

/*
 * Edits the visibility and numbering of the chart's coordinate lines, two named markers and one
 * interval shared by the grids. OnInitDialog asks the chart and loads the member arrays,
 * DoDataExchange moves them to and from the controls, and OnOK sends them back as commands. The
 * arrays run parallel to kLineTable and kMarkerTable, so index i means the same line or marker in
 * every step. Each show box also governs whether the box beside it can be used, which
 * EnableSecondBoxes works out from the controls and not from the members.
 */
#include "DlgGrid.h"

#include "ChartReply.h"
#include "ChartSettings.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Registry.h"
#include "SetColorDialog.h"
#include "ui_14023_DlgGrid.h"

AFX_DIALOG_TEMPLATE(14023, Dlg14023)

namespace {

constexpr const char* kGridSection = "Dialog\\Grid";
// In the order the chart is asked and told.
struct Line {
    int show, number;
    const char* name;
};
constexpr Line kLineTable[CDlgGrid::kLines] = {
    {1183, 1184, "AltAzimuthGrid"},     {1185, 1040, "Meridian"},        {1186, 1187, "Equatorial2000Grid"},
    {1041, 1042, "Equator2000"},        {1043, 1044, "EquatorialDateGrid"}, {1045, 1046, "EquatorDate"},
    {1051, 1052, "Equatorial1950Grid"}, {1053, 1054, "Equator1950"},     {1059, 1060, "EclipticGrid"},
    {1061, 1062, "Ecliptic"},           {1067, 1068, "GalacticGrid"},    {1069, 1070, "GalacticEquator"},
};
struct Marker {
    int show, name;
    const char* path;
};
constexpr Marker kMarkerTable[CDlgGrid::kMarkers] = {{12023, 12032, "GalacticCenterAndPole"},
                                                     {12024, 12033, "SolarMotion"}};
// Holds both boxes of each row in kLineTable: the show boxes of the six grids, their number boxes,
// then the show and number boxes of the six single lines. The marker boxes are not in it. Its
// length must match the 24 buttons allocated in the constructors.
constexpr int kFocusOrder[24] = {1183, 1186, 1043, 1051, 1059, 1067, 1184, 1187, 1044, 1052, 1060, 1068,
                                 1185, 1041, 1045, 1053, 1061, 1069, 1040, 1042, 1046, 1054, 1062, 1070};
// Indexed by the radio button's position, so the third button, index 2, means an interval of 2.
constexpr int kIntervals[4] = {10, 5, 2, 1};
// The names in kLineTable that take an interval; single lines such as Meridian and Ecliptic are
// left out.
constexpr const char* kIntervalGrids[] = {"AltAzimuthGrid", "Equatorial2000Grid", "EquatorialDateGrid",
                                          "Equatorial1950Grid", "EclipticGrid", "GalacticGrid"};
constexpr int IDC_INTERVAL = 1188, IDC_COLOR = 1192;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgGrid, CVelDialog)
    ON_BN_CLICKED(IDC_COLOR, OnColor)
END_MESSAGE_MAP()

CDlgGrid::CDlgGrid(CWnd* parent) : CVelDialog(IDD, parent) { m_pFocus = new CFocusButton[24]; }
CDlgGrid::CDlgGrid(CCorVel* full, CCorVel* sub, CWnd* parent) : CVelDialog(full, sub, IDD, parent)
{
    m_pFocus = new CFocusButton[24];
}
// The dialog owns the array that both constructors allocate. Its buttons are subclassed onto live
// controls, so it has to last as long as the dialog's window.
CDlgGrid::~CDlgGrid() { delete[] m_pFocus; }

void CDlgGrid::DoDataExchange(CDataExchange* pDX)
{
    CVelDialog::DoDataExchange(pDX);
    for (int i = 0; i < kLines; ++i) {
        DDX_Check(pDX, kLineTable[i].show, m_nShow[i]);
        DDX_Check(pDX, kLineTable[i].number, m_nNumber[i]);
    }
    for (int i = 0; i < kMarkers; ++i) {
        DDX_Check(pDX, kMarkerTable[i].show, m_nMarkShow[i]);
        DDX_Check(pDX, kMarkerTable[i].name, m_nMarkName[i]);
    }
    // IDC_INTERVAL is the first button of the group; m_nInterval receives the zero-based position
    // of the chosen one, or -1 when none is chosen.
    DDX_Radio(pDX, IDC_INTERVAL, m_nInterval);
}

BOOL CDlgGrid::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    AttachControls();
    int g = 0;
    for (int id : {1050, 1055, 1047, 12030, 12031}) m_groups[g++].Attach(id, this);
    m_btnColor.Attach(IDC_COLOR, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
    ChartSettingsRestorePlacement(this, kGridSection);

    CString query;
    for (int i = 0; i < kLines; ++i) {
        query.Format("? CoordinatesLine.%s.Visible", kLineTable[i].name);
        m_nShow[i] = AskIsTrue(m_pCorVel, query);
        query.Format("? CoordinatesLine.%s.Number.Visible", kLineTable[i].name);
        m_nNumber[i] = AskIsTrue(m_pCorVel, query);
    }
    for (int i = 0; i < kMarkers; ++i) {
        query.Format("? %s.Visible", kMarkerTable[i].path);
        m_nMarkShow[i] = AskIsTrue(m_pCorVel, query);
        query.Format("? %s.Name.Visible", kMarkerTable[i].path);
        m_nMarkName[i] = AskIsTrue(m_pCorVel, query);
    }
    // An interval the dialog has no button for opens as 10 degrees, with the lines as the chart has them:
    // OK then changes nothing the user did not touch but the interval.
    const int interval = AskInt(m_pCorVel, "? CoordinatesLine.EquatorialGrid.Interval");
    m_nInterval = 0;
    // A reply of 5 matches kIntervals[1] and selects the second button; a reply of 3 matches
    // nothing and leaves index 0.
    for (int k = 0; k < 4; ++k)
        if (kIntervals[k] == interval) m_nInterval = k;

    UpdateData(FALSE);
    for (int i = 0; i < 24; ++i) m_pFocus[i].SubclassDlgItem(kFocusOrder[i], this);
    // Has to follow UpdateData(FALSE), because it reads the ticks from the boxes and would
    // otherwise act on their state before the chart's answers were loaded.
    EnableSecondBoxes();
    return TRUE;
}

void CDlgGrid::EnableSecondBoxes()
{
    for (const Line& l : kLineTable) GetDlgItem(l.number)->EnableWindow(IsDlgButtonChecked(l.show) == 1);
    for (const Marker& m : kMarkerTable) GetDlgItem(m.name)->EnableWindow(IsDlgButtonChecked(m.show) == 1);
}

// A click on any show box copies the controls into the members and refreshes the dependent boxes.
// Every command, matched or not, then goes on to the base class.
BOOL CDlgGrid::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        bool show = false;
        for (const Line& l : kLineTable) show = show || id == l.show;
        for (const Marker& m : kMarkerTable) show = show || id == m.show;
        if (show) {
            UpdateData(TRUE);
            EnableSecondBoxes();
        }
    }
    return CVelDialog::OnCommand(wParam, lParam);
}

void CDlgGrid::OnColor()
{
    CSetColorDialog dialog(m_pCorVel, m_pSubCorVel, "CoordinatesLine.AltAzimuthGrid.Color");
    dialog.DoModal();
}

void CDlgGrid::OnOK()
{
    if (!UpdateData(TRUE)) return;
    for (int i = 0; i < kLines; ++i) {
        DoitBool(CString("CoordinatesLine.") + kLineTable[i].name + ".Visible", m_nShow[i]);
        // Sent for hidden lines too: a disabled number box keeps its tick, so the choice is still
        // there when the line is shown again.
        DoitBool(CString("CoordinatesLine.") + kLineTable[i].name + ".Number.Visible", m_nNumber[i]);
    }
    for (int i = 0; i < kMarkers; ++i) {
        DoitBool(CString(kMarkerTable[i].path) + ".Visible", m_nMarkShow[i]);
        DoitBool(CString(kMarkerTable[i].path) + ".Name.Visible", m_nMarkName[i]);
    }
    // An index outside 0 to 3, such as the -1 of an empty radio group, falls back to 10 instead of
    // reading outside the table.
    const int interval = kIntervals[m_nInterval >= 0 && m_nInterval < 4 ? m_nInterval : 0];
    CString text;
    // The one chosen interval goes to all six grids, whether or not they are visible: the second
    // button sends "CoordinatesLine.AltAzimuthGrid.Interval = 5" and the same for the other five.
    for (const char* grid : kIntervalGrids) {
        text.Format("CoordinatesLine.%s.Interval = %d", grid, interval);
        if (m_pCorVel) m_pCorVel->Doit(text);
    }
    ChartSettingsAccept(this, m_pCorVel, kGridSection);
}

/*
 * Moves the constellation settings between the chart and a set of plain members, with the dialog
 * controls in between. On opening, each setting is queried from the chart into a member, and
 * UpdateData copies the members to the controls. The click handlers then change the controls or
 * open further dialogs and send no command of their own. OnOK runs the path backwards, from
 * controls to members to chart commands. The selection array has no control here; it is lent to
 * CDlgSelCons and sent with the rest.
 */
#include "DlgCons.h"

#include "ChartReply.h"
#include "ChartSettings.h"
#include "Controls.h"
#include "CorVel.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "DlgSelCons.h"
#include "SetColorDialog.h"
#include "App.h"
#include "ui_12002_DlgCons.h"

AFX_DIALOG_TEMPLATE(12002, Dlg12002)

namespace {
constexpr const char* kConsSection = "Dialog\\Cons";
constexpr int IDC_JNAME = 1089, IDC_ENAME = 1090, IDC_ABBR = 1091, IDC_LINE = 1092, IDC_BOUNDARY = 1093;
constexpr int IDC_PICTURE = 1094, IDC_DETAILED = 1026, IDC_OUTLINE = 1027;
constexpr int IDC_ASTERISM = 1139, IDC_ASTERISM_NAME = 1141, IDC_CHINESE = 1143, IDC_CHINESE_NAME = 1144;
constexpr int IDC_CALENDAR = 1146, IDC_CALENDAR_NAME = 1147, IDC_SELECT = 1099, IDC_COLOR = 1100;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgCons, CVelDialog)
    ON_BN_CLICKED(IDC_PICTURE, OnPicture)
    ON_BN_CLICKED(IDC_JNAME, OnRepaint)
    ON_BN_CLICKED(IDC_ENAME, OnRepaint)
    ON_BN_CLICKED(IDC_ABBR, OnRepaint)
    ON_BN_CLICKED(IDC_LINE, OnRepaint)
    ON_BN_CLICKED(IDC_BOUNDARY, OnRepaint)
    ON_BN_CLICKED(IDC_DETAILED, OnRepaint)
    ON_BN_CLICKED(IDC_OUTLINE, OnRepaint)
    ON_BN_CLICKED(IDC_ASTERISM, OnShowToggled)
    ON_BN_CLICKED(IDC_CHINESE, OnShowToggled)
    ON_BN_CLICKED(IDC_CALENDAR, OnShowToggled)
    ON_BN_CLICKED(IDC_SELECT, OnSelect)
    ON_BN_CLICKED(IDC_COLOR, OnColor)
END_MESSAGE_MAP()

CDlgCons::CDlgCons(CWnd* parent) : CVelDialog(IDD, parent) {}

CDlgCons::CDlgCons(CCorVel* fullChart, CCorVel* subChart, CWnd* parent)
    : CVelDialog(fullChart, subChart, IDD, parent)
{
}

BOOL CDlgCons::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    m_themes.Groups(this, {1132, 1140, 1142, 1145});
    m_themes.Buttons(this, {IDC_SELECT, IDC_COLOR});
    AttachControls();
    ChartSettingsRestorePlacement(this, kConsSection);

    CString query;
    // The chart numbers constellations from 1 and the array from 0, so No1 fills m_nSelCons[0] and
    // No88 fills m_nSelCons[87]. OnOK uses the same shift.
    for (int n = 1; n <= kConstellations; ++n) {
        query.Format("? Constellation.No%d.Selection", n);
        m_nSelCons[n - 1] = AskIsTrueAnyCase(m_pCorVel, query) ? 1 : 0;
    }
    m_nJapaneseName = AskIsTrue(m_pCorVel, "? Constellation.JapaneseName.Visible");
    m_nEnglishName = AskIsTrue(m_pCorVel, "? Constellation.EnglishName.Visible");
    m_nAbbreviation = AskIsTrue(m_pCorVel, "? Constellation.Abbreviation.Visible");
    m_nLine = AskIsTrue(m_pCorVel, "? Constellation.Line.Visible");
    m_nBoundary = AskIsTrue(m_pCorVel, "? Constellation.Boundary.Visible");
    const bool image = AskIsTrue(m_pCorVel, "? Constellation.Picture.Image.Visible");
    const bool outline = AskIsTrue(m_pCorVel, "? Constellation.Picture.Outline.Visible");
    m_nPicture = AskIsTrue(m_pCorVel, "? Constellation.Picture.Visible");
    m_nAsterism = AskIsTrue(m_pCorVel, "? Asterism.Visible");
    m_nAsterismName = AskIsTrue(m_pCorVel, "? Asterism.name.Visible");
    m_nChinese = AskIsTrue(m_pCorVel, "? ChineseConstellation.Visible");
    m_nChineseName = AskIsTrue(m_pCorVel, "? ChineseConstellation.Name.Visible");
    m_nCalendar = AskIsTrue(m_pCorVel, "? JapaneseCalendar.Visible");
    m_nCalendarName = AskIsTrue(m_pCorVel, "? JapaneseCalendar.Name.Visible");
    // Two chart flags become one radio index. Outline wins only when the image flag is off and the
    // outline flag is on; both on or both off gives 0, so one button is always selected.
    m_nPictureStyle = (!image && outline) ? 1 : 0;

    // This has to follow the queries, whose answers it shows, and come before OnShowToggled, which
    // reads the check boxes and not the members.
    UpdateData(FALSE);
    EnableItems(this, {IDC_DETAILED, IDC_OUTLINE}, m_nPicture != 0);
    OnShowToggled();
    return TRUE;
}

void CDlgCons::DoDataExchange(CDataExchange* pDX)
{
    CVelDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_JNAME, m_nJapaneseName);
    DDX_Check(pDX, IDC_ENAME, m_nEnglishName);
    DDX_Check(pDX, IDC_ABBR, m_nAbbreviation);
    DDX_Check(pDX, IDC_LINE, m_nLine);
    DDX_Check(pDX, IDC_BOUNDARY, m_nBoundary);
    DDX_Check(pDX, IDC_PICTURE, m_nPicture);
    // DDX_Radio takes the first button of the group and counts from it, so 0 stands for
    // IDC_DETAILED and 1 for IDC_OUTLINE.
    DDX_Radio(pDX, IDC_DETAILED, m_nPictureStyle);
    DDX_Check(pDX, IDC_ASTERISM, m_nAsterism);
    DDX_Check(pDX, IDC_ASTERISM_NAME, m_nAsterismName);
    DDX_Check(pDX, IDC_CHINESE, m_nChinese);
    DDX_Check(pDX, IDC_CHINESE_NAME, m_nChineseName);
    DDX_Check(pDX, IDC_CALENDAR, m_nCalendar);
    DDX_Check(pDX, IDC_CALENDAR_NAME, m_nCalendarName);
}

// Switching pictures on with neither style chosen checks the detailed one. Without that the radio
// index would be -1 and OnOK would send both style flags as false.
void CDlgCons::OnPicture()
{
    const bool on = IsChecked(this, IDC_PICTURE);
    if (on && RadioIndex(this, {IDC_DETAILED, IDC_OUTLINE}) < 0) CheckDlgButton(IDC_DETAILED, BST_CHECKED);
    EnableItems(this, {IDC_DETAILED, IDC_OUTLINE}, on);
    Invalidate();
}

void CDlgCons::OnRepaint() { Invalidate(); }

// Recomputes all three pairs whichever box was clicked, so OnInitDialog can call it as well.
// Disabling a name box leaves its tick in place, and OnOK still sends that tick.
void CDlgCons::OnShowToggled()
{
    EnableItems(this, {IDC_ASTERISM_NAME}, IsChecked(this, IDC_ASTERISM));
    EnableItems(this, {IDC_CHINESE_NAME}, IsChecked(this, IDC_CHINESE));
    EnableItems(this, {IDC_CALENDAR_NAME}, IsChecked(this, IDC_CALENDAR));
}

// The dialog receives a pointer to this object's own array, so whatever it writes there is held
// here until OnOK sends it.
void CDlgCons::OnSelect()
{
    CDlgSelCons dialog(m_pCorVel, m_pSubCorVel, nullptr);
    dialog.SetSelConsPtr(m_nSelCons);
    dialog.DoModal();
}

void CDlgCons::OnColor()
{
    CSetColorDialog dialog(m_pCorVel, m_pSubCorVel, "Constellation.Name.Color");
    dialog.DoModal();
}

// If UpdateData fails, the dialog stays open and the chart gets nothing. Otherwise all 88
// selections and 14 flags are sent, changed or not, under a wait cursor that lasts until the
// function returns.
void CDlgCons::OnOK()
{
    CWaitCursor wait;
    if (!UpdateData(TRUE)) return;
    CString path;
    for (int n = 1; n <= kConstellations; ++n) {
        path.Format("Constellation.No%d.Selection", n);
        DoitBool(path, m_nSelCons[n - 1]);
    }
    DoitBool("Constellation.JapaneseName.Visible", m_nJapaneseName);
    DoitBool("Constellation.EnglishName.Visible", m_nEnglishName);
    DoitBool("Constellation.Abbreviation.Visible", m_nAbbreviation);
    DoitBool("Constellation.Line.Visible", m_nLine);
    DoitBool("Constellation.Boundary.Visible", m_nBoundary);
    // Splits the radio index into two opposite flags: index 1 sends the image as false and the
    // outline as true. They are sent even with pictures off, so the chosen style is kept.
    DoitBool("Constellation.Picture.Image.Visible", m_nPictureStyle == 0);
    DoitBool("Constellation.Picture.Outline.Visible", m_nPictureStyle == 1);
    DoitBool("Constellation.Picture.Visible", m_nPicture);
    DoitBool("Asterism.Visible", m_nAsterism);
    DoitBool("Asterism.Name.Visible", m_nAsterismName);
    DoitBool("ChineseConstellation.Visible", m_nChinese);
    DoitBool("ChineseConstellation.Name.Visible", m_nChineseName);
    DoitBool("JapaneseCalendar.Visible", m_nCalendar);
    DoitBool("JapaneseCalendar.Name.Visible", m_nCalendarName);
    ChartSettingsAccept(this, m_pCorVel, kConsSection);
}

/*
 * Fills a check list with one row per satellite the chart reports, and sends the ticks back on OK.
 * OnInitDialog asks for the two label switches, the count and then each satellite's state, name
 * and number; OnOK turns the boxes and rows into chart commands. List row i stands for satellite
 * No i + 1 throughout, so the list must keep the order in which its rows were added.
 */
#include "DlgASat.h"

#include "ChartReply.h"
#include "ChartSettings.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Registry.h"
#include "SetColorDialog.h"
#include "App.h"
#include "ui_14035_DlgASat.h"

AFX_DIALOG_TEMPLATE(14035, Dlg14035)

namespace {
constexpr const char* kASatSection = "Dialog\\ASat";
constexpr int IDC_LIST = 12002, IDC_NAME = 12003, IDC_NUMBER = 12004, IDC_ALL_ON = 3, IDC_ALL_OFF = 4, IDC_FONT = 12011;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgASat, CVelDialog)
    ON_BN_CLICKED(IDC_ALL_ON, OnAllOn)
    ON_BN_CLICKED(IDC_ALL_OFF, OnAllOff)
    ON_BN_CLICKED(IDC_FONT, OnFont)
END_MESSAGE_MAP()

CDlgASat::CDlgASat(CWnd* parent) : CVelDialog(IDD, parent) {}
CDlgASat::CDlgASat(CCorVel* full, CCorVel* sub, CWnd* parent) : CVelDialog(full, sub, IDD, parent) {}

void CDlgASat::DoDataExchange(CDataExchange* pDX)
{
    CVelDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_NAME, m_nName);
    DDX_Check(pDX, IDC_NUMBER, m_nNumber);
}

BOOL CDlgASat::OnInitDialog()
{
    CWaitCursor wait;
    CVelDialog::OnInitDialog();
    AttachControls();
    m_list.Attach(IDC_LIST, this);
    m_btnFont.Attach(IDC_FONT, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
    m_btnOn.Attach(IDC_ALL_ON, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
    m_btnOff.Attach(IDC_ALL_OFF, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
    ChartSettingsRestorePlacement(this, kASatSection);

    m_nName = AskIsTrueAnyCase(m_pCorVel, "? ArtificialSatellite.Name.Visible");
    m_nNumber = AskIsTrueAnyCase(m_pCorVel, "? ArtificialSatellite.Number.Visible");
    const int count = AskInt(m_pCorVel, "? ArtificialSatellite.Count");
    CString query;
    // The chart numbers satellites from 1: a count of 3 asks for No1, No2 and No3, and a count of
    // 0 leaves the list empty.
    for (int i = 1; i <= count; ++i) {
        query.Format("? ArtificialSatellite.No%d.Visible", i);
        const bool visible = AskIsTrueAnyCase(m_pCorVel, query);
        query.Format("? ArtificialSatellite.No%d.Name", i);
        const CString name = AskChart(m_pCorVel, query);
        query.Format("? ArtificialSatellite.No%d.Number", i);
        const CString number = AskChart(m_pCorVel, query);
        CString text;
        text.Format("%s (%s)", name.GetString(), number.GetString());
        const int at = m_list.AddString(text);
        m_list.SetCheck(at, visible ? 1 : 0);
    }
    // Pushes m_nName and m_nNumber into their boxes; the list was filled directly and takes no
    // part in the data exchange.
    UpdateData(FALSE);
    return TRUE;
}

// Changes ticks only; the chart is told in OnOK. The loop ends at the smaller of the chart's
// present count and the rows in the list, so a count that has grown since opening cannot index
// past the last row.
void CDlgASat::CheckAll(int check)
{
    const int count = AskInt(m_pCorVel, "? ArtificialSatellite.Count");
    for (int i = 0; i < count && i < m_list.GetCount(); ++i) m_list.SetCheck(i, check);
}

void CDlgASat::OnAllOn() { CheckAll(1); }
void CDlgASat::OnAllOff() { CheckAll(0); }

void CDlgASat::OnFont()
{
    CSetColorDialog dialog(m_pCorVel, m_pSubCorVel, "ArtificialSatellite.Name.Color");
    dialog.DoModal();
}

void CDlgASat::OnOK()
{
    // When the exchange fails, the handler returns with nothing sent.
    if (!UpdateData(TRUE)) return;
    DoitBool("ArtificialSatellite.Name.Visible", m_nName);
    DoitBool("ArtificialSatellite.Number.Visible", m_nNumber);
    CString path;
    for (int i = 0; i < m_list.GetCount(); ++i) {
        // Shifts back from the row index to the chart's numbering, so row 0 is sent as No1.
        path.Format("ArtificialSatellite.No%d.Visible", i + 1);
        DoitBool(path, m_list.GetCheck(i) == 1);
    }
    ChartSettingsAccept(this, m_pCorVel, kASatSection);
}

/*
 * Runs the command input from the stored history to the chart's answer. OnInitDialog loads the
 * history and fills the list from it. OnOK sends the text to the chart, updates and saves the
 * history, and then decides whether the dialog closes. The history is emptied only on the two ways
 * out, OK and Cancel, after any saving is done.
 */
#include "DlgCommand.h"

#include <QRegularExpression>

#include "CorVel.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "Keys.h"
#include "Registry.h"
#include "ui_2421_DlgCommand.h"

AFX_DIALOG_TEMPLATE(2421, Dlg2421)

namespace {

constexpr const char* kPlacementSection = "Dialog\\Command";
constexpr const char* kPlacementValue = "WindowPos";

}  // namespace

BOOL CDlgCommand::SetsChartTime(const char* statement)
{
    // An assignment to the time itself or to any part of it but the zone, anywhere in the line.
    static const QRegularExpression setsTime(R"((^|;)\s*time(\s*=|\.(?!timezone\s*=)[a-z.]+\s*=))",
                                             QRegularExpression::CaseInsensitiveOption);
    // "x = 1; Time.JD = 2451545" matches after the semicolon, while "Time.Timezone = 9" is held
    // back by the lookahead. A null statement counts as empty and gives FALSE.
    return setsTime.match(QString::fromUtf8(statement ? statement : "")).hasMatch() ? TRUE : FALSE;
}

BEGIN_MESSAGE_MAP(CDlgCommand, CDialog)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDlgCommand::CDlgCommand(CCorVel* chart, CWnd* parent) : CVelDialog(chart, IDD, parent) {}

CDlgCommand::CDlgCommand(CWnd* parent) : CVelDialog(IDD, parent) {}

void CDlgCommand::AttachControls()
{
    CVelDialog::AttachControls();
    m_cbCommand.Attach(IDC_COMMAND, this);
}

BOOL CDlgCommand::OnInitDialog()
{
    CDialog::OnInitDialog();
    AttachControls();
    m_History.Create();
    m_History.Load();
    CRegistry::Read(kPlacementSection, kPlacementValue, static_cast<CWnd*>(this));
    m_cbCommand.LimitText(kMaxText);
    // Taken from the loaded switch before UpdateData(FALSE) below carries it to the check box.
    m_bSaveHistory = m_History.GetEnable() ? 1 : 0;
    for (int i = 0; i < m_History.GetCount(); ++i) {
        CString text;
        if (m_History.GetCommand(i, text) >= 0 && !text.IsEmpty()) m_cbCommand.AddString(text);
    }
    if (m_cbCommand.GetCount() > 0) m_cbCommand.SetCurSel(0);
    SetDlgItemText(IDC_REPLY, "");
    UpdateData(FALSE);
    return TRUE;
}

void CDlgCommand::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_SAVE_HISTORY, m_bSaveHistory);
}

void CDlgCommand::OnOK()
{
    // A failed exchange leaves the dialog open with nothing sent to the chart.
    if (!UpdateData(TRUE)) return;
    m_cbCommand.GetWindowText(m_strCommand);
    const CString reply = m_pCorVel ? m_pCorVel->Doit(m_strCommand) : CString();
    // A time the user typed stays: the clock no longer moves the chart.
    if (m_pRealTime && m_strCommand.Left(1) != "?" && SetsChartTime(m_strCommand)) *m_pRealTime = 0;
    // Set before AddCommand, so unticking the box already keeps this statement out of the history.
    // Save still stores the switch itself.
    m_History.Enable(m_bSaveHistory);
    m_History.AddCommand(m_strCommand);
    m_History.Save();
    if (m_strCommand.Left(1) == "?") {
        SetDlgItemText(IDC_REPLY, reply);
        return;
    }
    // GetKeyState is negative while the key is held down. The statement has already been carried
    // out and saved by now; only the redraw is added.
    if (GetKeyState(VK_CONTROL) < 0) {
        if (m_pCorVel) m_pCorVel->Doit("Show Velar");
        return;
    }
    m_History.Destroy();
    CRegistry::Write(kPlacementSection, kPlacementValue, static_cast<CWnd*>(this));
    EndDialog(IDOK);
}

void CDlgCommand::OnCancel()
{
    // Nothing is saved here, but statements sent earlier with "?" or Control were already stored
    // by OnOK.
    m_History.Destroy();
    EndDialog(IDCANCEL);
}

CBrush* CDlgCommand::OnCtlColor(CDC* dc, CWnd* control, UINT)
{
    // The base class is asked for the edit field brush whatever kind of control is being painted.
    return CVelDialog::OnCtlColor(dc, control, CTLCOLOR_EDIT);
}

AFX_GALLERY_DIALOG("chartbar", CDlgCommand)

/*
 * Lets the user edit two chart settings, the trace switch and whether it applies during animation
 * only, and sends both as one command string on OK. OnInitDialog asks the chart for the present
 * values, and DoDataExchange moves them between the fields and the controls. A click on the check
 * box reads the controls first, because EnableChoice goes by the field m_bTrace and not by the
 * box.
 */
#include "DlgTrace.h"

#include "ChartDlgPlacement.h"
#include "ChartReply.h"
#include "Controls.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "ui_11020_DlgTrace.h"

AFX_DIALOG_TEMPLATE(11020, Dlg11020)

namespace {

constexpr UINT IDS_TRACE_SECTION = 11281;
constexpr UINT IDS_TRACE_VALUE = 11282;
constexpr int IDC_TRACE = 1044;
constexpr int IDC_ALWAYS = 1023;     // choice 0
constexpr int IDC_ANIMATION = 1022;  // choice 1
constexpr int IDC_GROUP = 1072;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgTrace, CVelDialog)
    ON_BN_CLICKED(IDC_TRACE, OnAnmSetCheckTrace)
END_MESSAGE_MAP()

CDlgTrace::CDlgTrace(CCorVel* chart, CCorVel* second, CWnd* parent) : CVelDialog(chart, second, IDD, parent) {}

CDlgTrace::CDlgTrace(CWnd* parent) : CVelDialog(IDD, parent) {}

BOOL CDlgTrace::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    m_grpWhen.Attach(IDC_GROUP, this);
    m_rdoAlways.Attach(IDC_ALWAYS, this);
    m_rdoAnimation.Attach(IDC_ANIMATION, this);
    AttachControls();
    ChartDlgRestorePlacement(this, IDS_TRACE_SECTION, IDS_TRACE_VALUE);
    m_bTrace = AskIsTrue(m_pCorVel, "? View.Trace") ? 1 : 0;
    m_nAnimationOnly = AskIsNotFalse(m_pCorVel, "? View.Trace.InTheAnimationOnly") ? 1 : 0;
    UpdateData(FALSE);
    EnableChoice();
    return TRUE;
}

void CDlgTrace::DoDataExchange(CDataExchange* pDX)
{
    CVelDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_TRACE, m_bTrace);
    // The radio group runs from 1023 (always) to 1022 (animation only), against the order of the ids.
    if (pDX->m_bSaveAndValidate) {
        // With neither button checked the field becomes -1, which OnOK sends as FALSE, like choice
        // 0.
        m_nAnimationOnly = IsDlgButtonChecked(IDC_ANIMATION) ? 1 : IsDlgButtonChecked(IDC_ALWAYS) ? 0 : -1;
    } else {
        // A field of -1 leaves both buttons unchecked.
        CheckDlgButton(IDC_ALWAYS, m_nAnimationOnly == 0 ? 1 : 0);
        CheckDlgButton(IDC_ANIMATION, m_nAnimationOnly == 1 ? 1 : 0);
    }
}

void CDlgTrace::EnableChoice()
{
    for (int id : {IDC_ALWAYS, IDC_ANIMATION})
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(m_bTrace ? TRUE : FALSE);
}

void CDlgTrace::OnAnmSetCheckTrace()
{
    UpdateData(TRUE);
    EnableChoice();
}

void CDlgTrace::OnOK()
{
    ChartDlgStorePlacement(this, IDS_TRACE_SECTION, IDS_TRACE_VALUE);
    UpdateData(TRUE);
    // The choice is sent even with tracing off and its buttons disabled: trace off with choice 1
    // gives "View.Trace = FALSE;View.Trace.InTheAnimationOnly = TRUE;Show Velar".
    CString statement = m_bTrace ? "View.Trace = TRUE;" : "View.Trace = FALSE;";
    statement += m_nAnimationOnly == 1 ? "View.Trace.InTheAnimationOnly = TRUE;" : "View.Trace.InTheAnimationOnly = FALSE;";
    statement += "Show Velar";
    if (m_pCorVel) m_pCorVel->Doit(statement);
    EndDialog(IDOK);
}

/*
 * Runs a table of object classes through one loop on opening and another on OK, building each
 * chart command from the class name in the row. Rows with a second box treat objects and names as
 * separate switches, while single-box rows fold both into one tick and remember the opening pair
 * in m_opened. No member variables mirror the boxes: OnCommand and OnOK read the controls
 * themselves.
 */
#include "DlgEtc.h"

#include "ChartReply.h"
#include "ChartSettings.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "Registry.h"
#include "ui_12001_DlgEtc.h"

AFX_DIALOG_TEMPLATE(12001, Dlg12001)

namespace {

constexpr const char* kEtcSection = "Dialog\\Etc";
struct Row {
    int show, name;  // name 0: a single-box row
    const char* cls;
};
// The row index also selects the entry in m_opened, so opening and OK must walk this table in the
// same order.
constexpr Row kTable[CDlgEtc::kRows] = {
    {10015, 10016, "NicknamesOfStars"}, {10017, 0, "DistanceToStars"},  {10020, 10021, "Pulsar"},
    {10023, 10024, "XraySource"},       {10026, 10027, "InfraredSource"}, {10029, 0, "ClusterOfGalaxies"},
    {10032, 10033, "H2Region"},         {10035, 0, "LocalGroupOfGalaxies"},
};
constexpr int kGroups[CDlgEtc::kRows] = {10013, 10014, 10019, 10022, 10025, 10028, 10031, 10034};

const char* TrueFalse(bool on) { return on ? "TRUE" : "FALSE"; }

}  // namespace

CDlgEtc::CDlgEtc(CWnd* parent) : CVelDialog(IDD, parent) {}
CDlgEtc::CDlgEtc(CCorVel* full, CCorVel* sub, CWnd* parent) : CVelDialog(full, sub, IDD, parent) {}

BOOL CDlgEtc::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    AttachControls();
    for (int i = 0; i < kRows; ++i) m_groups[i].Attach(kGroups[i], this);
    ChartSettingsRestorePlacement(this, kEtcSection);

    CString query;
    for (int i = 0; i < kRows; ++i) {
        const Row& r = kTable[i];
        query.Format("? %s.Visible", r.cls);
        const bool visible = AskIsTrueAnyCase(m_pCorVel, query);
        if (r.name) {
            CheckDlgButton(r.show, visible);
            query.Format("? %s.Name.Visible", r.cls);
            CheckDlgButton(r.name, AskIsTrueAnyCase(m_pCorVel, query));
            // The name box can be used only while its objects are shown; OnCommand keeps this up
            // after each click.
            GetDlgItem(r.name)->EnableWindow(visible);
            continue;
        }
        bool names = false;
        // Names are asked for only when the objects are visible; otherwise names stays false and
        // the box opens clear in either case.
        if (visible) {
            query.Format("? %s.Name.Visible", r.cls);
            names = AskIsTrueAnyCase(m_pCorVel, query);
        }
        m_opened[i] = {visible, names};
        // The tick means both are on: objects visible with names hidden open as a clear box.
        CheckDlgButton(r.show, visible && names);
    }
    return TRUE;
}

BOOL CDlgEtc::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
        for (const Row& r : kTable)
            if (r.name && LOWORD(wParam) == r.show) GetDlgItem(r.name)->EnableWindow(IsDlgButtonChecked(r.show) == 1);
    return CVelDialog::OnCommand(wParam, lParam);
}

void CDlgEtc::OnOK()
{
    CString text;
    for (int i = 0; i < kRows; ++i) {
        const Row& r = kTable[i];
        const bool show = IsDlgButtonChecked(r.show) == 1;
        if (r.name) {
            DoitBool(CString(r.cls) + ".Visible", show);
            // Disabling a box does not clear its tick, so the name setting is sent as it stands
            // even when the objects are switched off.
            DoitBool(CString(r.cls) + ".Name.Visible", IsDlgButtonChecked(r.name) == 1);
            continue;
        }
        // A box left as it opened is not sent: the chart keeps its own pair (objects shown with their
        // names hidden stays so, and the names of hidden objects, which were never asked, stay as well).
        const Opened& o = m_opened[i];
        if (show == (o.visible && o.names)) continue;
        // Reached only when the tick differs from how it opened. Ticking a row that opened as
        // visible without names sends TRUE for both; clearing one that opened with both on sends
        // FALSE for both.
        text.Format("%s.Visible = %s; %s.Name.Visible = %s", r.cls, TrueFalse(show), r.cls, TrueFalse(show));
        if (m_pCorVel) m_pCorVel->Doit(text);
    }
    ChartSettingsAccept(this, m_pCorVel, kEtcSection);
}

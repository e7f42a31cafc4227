#include "DlgBelowHorizon.h"

#include <strings.h>

#include "App.h"
#include "ChartReply.h"
#include "CorVel.h"
#include "PaletteMessages.h"

namespace {

constexpr int kGraphArea = 8001;
constexpr double kSatelliteStepDays = 1.0 / 288.0;  // five minutes: a satellite crosses the sky quickly

}  // namespace

BEGIN_MESSAGE_MAP(CDlgBelowHorizon, CVelDialog)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

CDlgBelowHorizon::CDlgBelowHorizon(CCorVel* engine, CWnd* parent) : CVelDialog(engine, IDD, parent) {}

BOOL CDlgBelowHorizon::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    AttachControls();
    CWaitCursor wait;
    CString text;
    GetDlgItemText(8000, text);
    CString message;
    message.Format(text, (const char*)m_strName);
    SetDlgItemText(8000, message);
    m_strTimeCommand.Empty();

    m_Date.year = AskInt(m_pCorVel, "? Time.Year");
    m_Date.month = AskInt(m_pCorVel, "? Time.Month");
    m_Date.day = AskInt(m_pCorVel, "? Time.Day");
    m_Date.hour = AskInt(m_pCorVel, "? Time.Hour");
    m_Date.minute = AskInt(m_pCorVel, "? Time.Minute");
    m_Date.second = AskNumber(m_pCorVel, "? Time.Second");
    m_Date.timezone = AskNumber(m_pCorVel, "? Time.Timezone");
    m_Site.latitude = AskNumber(m_pCorVel, "? Location.Latitude");
    m_Site.longitude = AskNumber(m_pCorVel, "? Location.Longitude");
    m_Site.altitude = AskNumber(m_pCorVel, "? Location.Height");

    const bool satellite = strncasecmp(m_strTarget, "ArtificialSatellite", 19) == 0;
    m_Graph.SetState(24, 1, 1.0, satellite ? kSatelliteStepDays : 0.0);
    m_Graph.SetTarget(m_strTarget);
    m_ShownDate = m_Date;
    m_Graph.Calc(GetDlgItem(kGraphArea), m_pCorVel, &m_Date, &m_Site);
    m_Graph.DrawOnDlg(GetDlgItem(kGraphArea), &m_Date, &m_Site);
    return TRUE;
}

// The graph area keeps the picture shown last and draws it on each of its own paints; showing it again
// from the dialog's paint would paint the dialog again.
void CDlgBelowHorizon::OnPaint() { CVelDialog::OnPaint(); }

// A night style switched while the dialog stands: the kept picture was drawn in the old colours, so the
// graph is drawn again in the new ones.
void CDlgBelowHorizon::OnSysColorChange()
{
    CWnd* area = GetDlgItem(kGraphArea);
    if (!area || !m_pCorVel) return;
    // The day shown stays the one the dialog opened on; the time line stays where the user put it.
    tagADATE shown = m_ShownDate;
    m_Graph.Calc(area, m_pCorVel, &shown, &m_Site);
    m_Graph.DrawOnDlg(area, &m_Date, &m_Site);
}

void CDlgBelowHorizon::OnLButtonDown(UINT flags, CPoint point)
{
    CPoint screen = point;
    ClientToScreen(&screen);
    tagADATE date = m_Date;
    if (m_Graph.OnLButtonDown(GetDlgItem(kGraphArea), &screen, &date)) {
        m_strTimeCommand.Format("Time = LST(%d,%d,%d,%d,%d,%.0f)", date.year, date.month, date.day, date.hour,
                                date.minute, date.second);
        m_Date = date;
        m_Graph.DrawOnDlg(GetDlgItem(kGraphArea), &m_Date, &m_Site);
    }
    CVelDialog::OnLButtonDown(flags, point);
}

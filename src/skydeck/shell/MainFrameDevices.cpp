// The device setup with the timers it starts, the observing site on the chart, the telescope marker and
// line that follow the mount, abort and the hand pad.
#include <cmath>
#include <cstdlib>

#include "Cat.h"
#include "CmdTarget.h"
#include "CorVel.h"
#include "DlgCatConfig.h"
#include "DlgCatSound.h"
#include "DlgCatWaiting.h"
#include "DlgCcdCooling.h"
#include "DlgCcdFilter.h"
#include "GuideDlgStrings.h"
#include "Keys.h"
#include "MainFrame.h"
#include "MsgBox.h"

namespace {
constexpr UINT kCameraTimerMs = 1000;
constexpr const char* kHideMarker = "TelescopePos.visible = false; show velar";
}  // namespace

CString CMainFrame::ChartDoit(const char* command)
{
    return m_pCorVel ? m_pCorVel->Doit(command) : CString();
}

void CMainFrame::OnCatSound()
{
    if (!m_pCat) return;
    CDlgCatSound dlg(m_pCat, nullptr);
    dlg.DoModal();
}

void CMainFrame::OnCatWaiting()
{
    if (!m_pCat) return;
    CDlgCatWaiting dlg(m_pCat, nullptr);
    dlg.DoModal();
}

void CMainFrame::OnCcdCooling()
{
    if (!m_pCat || !m_pCat->CcdIsConnected()) return;
    CDlgCcdCooling dlg(m_pCat, nullptr);
    dlg.DoModal();
}

void CMainFrame::OnUpdateCcdCooling(CCmdUI* ui) { ui->Enable(m_pCat && m_pCat->CcdIsConnected()); }

void CMainFrame::OnCcdFilter()
{
    if (!m_pCat || !m_pCat->CcdIsConnected(0)) return;
    CDlgCcdFilter dlg(m_pCat, nullptr);
    dlg.DoModal();
}

void CMainFrame::OnUpdateCcdFilter(CCmdUI* ui) { ui->Enable(m_pCat && m_pCat->CcdIsConnected(0)); }

void CMainFrame::OnCatConfig()
{
    if (!m_pCat) return;
    CDlgCatConfig dlg(m_pCat, m_pCorVel, nullptr);
    m_pCat->SetInCatConfig(1);
    KillTimer(TIMER_CAMERA);
    KillTimer(TIMER_TELESCOPE);
    dlg.DoModal();  // Esc and the close box end it through its OK path too
    // An Esc that closed the dialog is spent: its OK may hold the program a few seconds while a wheel set up
    // on connection turns, and the frame's Esc check must not take it for a request to stop the exposure
    // started right after.
    GetAsyncKeyState(VK_ESCAPE);
    if (m_pCat->CcdIsConnected()) {
        SetTimer(TIMER_CAMERA, kCameraTimerMs);
        OnCcdTimer();
    } else {
        SetPaneText(PANE_MAIN_CAMERA, "", FALSE);
        SetPaneText(PANE_SUB_CAMERA, "", FALSE);
    }
    if (m_pCat->TelIsConnected()) SetTimer(TIMER_TELESCOPE, static_cast<UINT>(m_nGetPositionInterval));
    else ChartDoit(kHideMarker);
    PushSiteToChart(TRUE);
    m_pCat->SetInCatConfig(0);
}

void CMainFrame::OnCcdTimer()
{
    if (!m_pCat) return;
    SetPaneText(PANE_MAIN_CAMERA, CString("ﾒｲﾝCCD: ") + m_pCat->CcdOnCcdTimer(0), TRUE);
    SetPaneText(PANE_SUB_CAMERA, CString("ｻﾌﾞCCD: ") + m_pCat->CcdOnCcdTimer(1), TRUE);
}

void CMainFrame::PushSiteToChart(BOOL redraw)
{
    if (!m_pCat) return;
    const double zone = m_pCat->GetCurrentObsTz();
    m_wndCorVel.SetSiteZone(zone);
    if (!m_pCorVel) return;
    CString text;
    text.Format("location.Longitude = %f", m_pCat->GetCurrentObsLng());
    ChartDoit(text);
    text.Format("location.Latitude = %f", m_pCat->GetCurrentObsLat());
    ChartDoit(text);
    text.Format("location.Altitude = %d", static_cast<int>(m_pCat->GetCurrentObsAlt()));
    ChartDoit(text);
    text.Format("time.Timezone = %f", zone);
    ChartDoit(text);
    m_wndCorVel.ChangeTimeSeries(FALSE);
    if (redraw) ChartDoit("Show Velar");
}

CString CMainFrame::FormatScopeLine(double raHours, double dec, BOOL busy)
{
    // Hundredths of a minute of time and tenths of an arc minute, so that nothing shows 60 minutes.
    long long raUnits = std::llround(raHours * 6000.0);
    raUnits = ((raUnits % 144000) + 144000) % 144000;
    const long long decUnits = std::llround(std::fabs(dec) * 600.0);
    CString line;
    line.Format(" %02dh%05.2fm, %s%02dﾟ%04.1f' %s", static_cast<int>(raUnits / 6000),
                static_cast<double>(raUnits % 6000) / 100.0, dec < 0 ? "-" : "+", static_cast<int>(decUnits / 600),
                static_cast<double>(decUnits % 600) / 10.0, busy ? "導入中..." : "");
    return line;
}

void CMainFrame::OnTelescopeTimer()
{
    if (!m_pCorVel || !m_pCat) return;
    if (!m_pCat->TelIsConnected()) {
        if (m_bTelescopeMarker) {
            ChartDoit(kHideMarker);
            m_bTelescopeMarker = 0;
        }
        return;
    }
    if (!m_bTelescopeMarker) {
        ChartDoit("TelescopePos.visible = true; TelescopePos.AngleOfField.visible = true");
        m_bTelescopeMarker = 1;
    }
    double ra = 0, dec = 0;
    m_pCat->TelGetPos(&ra, &dec);
    CString text;
    const int slewing = m_pCat->TelIsBusy() ? 1 : 0;
    // A slew followed by the chart ends with the chart on the telescope, not on the point of the slew where
    // the marker last left the screen.
    const bool slewEnded = m_bTelescopeSlewing && !slewing;
    m_bTelescopeSlewing = slewing;
    if (m_pCat->TelIsPullPos()) {
        const CString onScreen = ChartDoit("? TelescopePos.OnScreen");
        if (slewEnded || onScreen.CompareNoCase("TRUE") != 0) {
            text.Format("View.Center = Eqt(%f, %f)", ra, dec);
            ChartDoit(text);
        }
    }
    m_strScopeInfo = FormatScopeLine(ra, dec, slewing);
    m_wndCorVel.SetScopeInfo(m_strScopeInfo);
    text.Format("TelescopePos.visible = true; TelescopePos = EQT(%f, %f) ; Show Velar", ra, dec);
    ChartDoit(text);
}

void CMainFrame::OnTelAbort()
{
    if (!m_pCat) return;
    m_pCat->TelAbort();
    AfxMessageBox(GuideDlgString(IDS_GUIDEDLG_SLEW_ABORTED), MB_OK | MB_ICONINFORMATION);
}

void CMainFrame::OnUpdateTelAbort(CCmdUI* ui)
{
    ui->Enable(m_pCat && m_pCat->TelIsConnected() && m_pCat->TelIsBusy());
}

void CMainFrame::OnTelPad()
{
    if (m_pCat) m_pCat->TelShowPad(!m_pCat->TelIsShowPad());
}

void CMainFrame::OnUpdateTelPad(CCmdUI* ui)
{
    ui->Enable(m_pCat && m_pCat->TelIsConnected());
    ui->SetCheck(m_pCat && m_pCat->TelIsShowPad());
}

LRESULT CMainFrame::OnTelCommand(WPARAM command, LPARAM)
{
    switch (command) {
    case TEL_COMMAND_GOTO:
        OnTelGoto();
        return 1;
    case TEL_COMMAND_SYNC:
        OnTelSync();
        return 1;
    case TEL_COMMAND_ABORT:
        OnTelAbort();
        return 1;
    default: return 0;
    }
}

LRESULT CMainFrame::OnTelConnection(WPARAM, LPARAM connected)
{
    m_wndCorVel.SetTelescopeConnected(connected != 0);
    return 0;
}

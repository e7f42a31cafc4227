// The chart bar in the main frame: its creation, docking and stored placement, the chart clock and the idle
// re-query, the engine's data notices on the status line, and the clicked object handed to the controller
// for goto and sync.
#include "BarCorVel.h"
#include "Cat.h"
#include "CmdTarget.h"
#include "CorVel.h"
#include "DlgSequential.h"
#include "Keys.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "Registry.h"
#include "Resources.h"

namespace {
constexpr UINT IDS_GOTO_NOT_REAL_TIME = 1634;
constexpr UINT IDS_CLICK_AN_OBJECT = 61448;
constexpr UINT IDS_CHART_DATA_NOTICE = 2600;
constexpr UINT IDS_CANT_CREATE_CHART = 2451;
}  // namespace

CSize CMainFrame::ChartBarDefaultSize(const CRect& client)
{
    return CSize(static_cast<int>(client.Width() * 0.7), static_cast<int>(client.Height() * 0.75));
}

BOOL CMainFrame::CreateChartBar(BOOL restoreLayout)
{
    CRect client;
    GetClientRect(&client);
    if (!m_wndCorVel.Create("星図ｳｨﾝﾄﾞｳ", this, ChartBarDefaultSize(client), TRUE, kChartBarId,
                            WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_HIDE_INPLACE)) {
        AfxMessageBox(AfxLoadString(IDS_CANT_CREATE_CHART), MB_OK);
        return FALSE;
    }
    m_wndCorVel.SetRealTime(&m_bRealTime);
    m_wndCorVel.SetShowCorVel(&m_bShowCorVel);
    m_wndCorVel.SetToolBars(&m_wndBarSet, &m_wndBarView, &m_wndBarObj, &m_wndBarMacro, &m_wndBarTool);

    if (restoreLayout) LoadBarState("ControlBar");
    m_wndCorVel.SetBarStyle(m_wndCorVel.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_wndCorVel.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    EnableDocking(CBRS_ALIGN_ANY);
    if (CheckBarState("BarState")) {
        m_wndCorVel.LoadState("BarState");
        LoadBarState("BarState");
    }

    const int floating = CRegistry::Read("BarCorVel", "Floating", 1);
    const CRect place = CRegistry::Read("BarCorVel", "Position", CRect(10, 10, 300, 400));
    // Docked on the side it had (right on a first start); a floating bar goes there first, so that docking
    // it again from its caption brings it back to that side, never to the top or bottom.
    const int left = CRegistry::Read("BarCorVel", "DockedLeft", 0);
    DockControlBar(&m_wndCorVel, left ? AFX_IDW_DOCKBAR_LEFT : AFX_IDW_DOCKBAR_RIGHT);
    if (floating) FloatControlBar(&m_wndCorVel, place.TopLeft(), CBRS_ALIGN_TOP);

    const int visible = CRegistry::Read("BarCorVel", "Visible", 1);
    // Shown first either way: a stored frame layout that does not know the bar leaves it hidden.
    ShowControlBar(&m_wndCorVel, TRUE, FALSE);
    if (!visible) ShowControlBar(&m_wndCorVel, FALSE, TRUE);
    m_bShowCorVel = visible ? 1 : 0;
    return TRUE;
}

LRESULT CMainFrame::OnChartControlChangedMessage(WPARAM, LPARAM)
{
    OnChartControlChanged();
    return 0;
}

void CMainFrame::OnChartControlChanged()
{
    m_pCorVel = m_wndCorVel.m_pCorVel;
    PushSiteToChart(FALSE);
}

void CMainFrame::OnChartClock()
{
    if (!::IsWindow(&m_wndCorVel)) return;
    m_wndCorVel.UpdateCorVel();
    ShowChartDataNotices();
}

void CMainFrame::ShowChartDataNotices()
{
    CCorVelEx* chart = m_wndCorVel.m_pCorVel;
    if (!chart) return;
    const std::vector<std::string> notices = chart->TakeDataNotices();
    if (notices.empty()) return;
    std::string joined;
    for (const std::string& n : notices) joined += (joined.empty() ? "" : "; ") + n;
    CString text;
    text.Format(AfxLoadString(IDS_CHART_DATA_NOTICE), joined.c_str());
    SetMessageText(text);
}

void CMainFrame::OnChartIdle()
{
    if (::IsWindow(&m_wndCorVel)) m_wndCorVel.OnUpdateCorVel();
}

LRESULT CMainFrame::OnChartClickData(WPARAM, LPARAM)
{
    if (m_pDlgSequential)
        m_pDlgSequential->SetClickData(m_wndCorVel.GetClickDataStr(), m_wndCorVel.GetClickDataRA(),
                                       m_wndCorVel.GetClickDataDec(), m_wndCorVel.GetClickDataObject());
    if (m_pCat)
        m_pCat->SetTargetObject(m_wndCorVel.GetClickDataObject(), m_wndCorVel.GetClickDataRA(),
                                m_wndCorVel.GetClickDataDec());
    return 1;
}

void CMainFrame::OnTelGoto()
{
    if (!m_pCat) return;
    if (!m_bRealTime) {
        if (AfxMessageBox(AfxLoadString(IDS_GOTO_NOT_REAL_TIME), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
        m_wndCorVel.SetNowTimeAndSetClickData();
        m_bRealTime = 1;
    }
    const CString object = m_wndCorVel.GetClickDataObject();
    if (object.IsEmpty()) {
        AfxMessageBox(AfxLoadString(IDS_CLICK_AN_OBJECT), MB_OK);
        return;
    }
    m_pCat->TelLook(m_wndCorVel.GetClickDataRA(), m_wndCorVel.GetClickDataDec(), object, 1);
}

void CMainFrame::OnTelSync()
{
    if (!m_pCat) return;
    if (m_wndCorVel.GetClickDataObject().IsEmpty()) {
        AfxMessageBox(AfxLoadString(IDS_CLICK_AN_OBJECT), MB_OK);
        return;
    }
    m_pCat->TelSync(m_wndCorVel.GetClickDataRA(), m_wndCorVel.GetClickDataDec(), 1);
}

void CMainFrame::OnUpdateTelGoto(CCmdUI* ui)
{
    ui->Enable(m_pCat && m_pCat->TelIsConnected() && !m_pCat->TelIsBusy() &&
               !m_wndCorVel.GetClickDataObject().IsEmpty());
}

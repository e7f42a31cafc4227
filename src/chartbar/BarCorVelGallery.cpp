// The chart bar in the gallery: docked in a frame of its own, on a summer evening in Tokyo with Vega
// clicked and a telescope position shown.
#include <QCoreApplication>
#include <algorithm>

#include "App.h"
#include "BarCorVel.h"
#include "Gallery.h"
#include "MDIFrame.h"
#include "ProgramName.h"

namespace {

class CChartBarHost : public CFrameWnd {
public:
    CBarCorVel m_wndChart;
    int m_nRealTime = 0;
    int m_nShown = 1;
    void PostNcDestroy() override {}  // the gallery owns the window
};

}  // namespace

AFX_GALLERY_WINDOW("chartbar", 1001, CBarCorVel, AFX_GALLERY_ONE_LOOK, []() {
    if (!AfxGetApp()) new CWinApp(kProgramName);  // lives as long as the gallery
    auto host = std::make_unique<CChartBarHost>();
    if (!host->LoadFrame(0, WS_OVERLAPPEDWINDOW)) return std::unique_ptr<CWnd>();
    host->MoveWindow(0, 0, 900, 720);
    if (!host->m_wndChart.Create("星図ｳｨﾝﾄﾞｳ", host.get(), CSize(900, 680), TRUE, 1001,
                                 WS_CHILD | WS_VISIBLE | CBRS_TOP))
        return std::unique_ptr<CWnd>();
    host->m_wndChart.SetRealTime(&host->m_nRealTime);
    host->m_wndChart.SetShowCorVel(&host->m_nShown);
    host->ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();  // the first paint sets the chart up
    CCorVelEx* chart = host->m_wndChart.m_pCorVel;
    chart->Doit("Location = location(139.69, 35.69, 40); Time.Timezone = 9; Time = UT(2024,8,15,12,0,0);"
                "View.Center = Hrz(90, 50); View.Angle = 90; Show Velar");
    chart->Doit("Lookup = \"Vega\"");
    host->m_wndChart.OnCorVelClickData(chart->Doit("? Lookup.No1.Object"));
    host->m_wndChart.SetScopeInfo(" 18h36.9m, +38ﾟ47.0' 接続中");
    host->m_wndChart.UpdateViewAngle();
    host->m_wndChart.UpdateCorVel();
    QCoreApplication::processEvents();
    return std::unique_ptr<CWnd>(host.release());
})

namespace {

// A frame that holds only the click-data toolbar, for the gallery.
class CClickDataHost : public CFrameWnd {
public:
    CClickDataToolBar m_wndToolBar;
    void PostNcDestroy() override {}  // the gallery owns the window
};

}  // namespace

AFX_GALLERY_WINDOW("chartbar", CClickDataToolBar::IDR_CLICKDATA, CClickDataToolBar, AFX_GALLERY_TWO_LOOKS, []() {
    if (!AfxGetApp()) new CWinApp(kProgramName);  // lives as long as the gallery
    auto host = std::make_unique<CClickDataHost>();
    if (!host->LoadFrame(0, WS_OVERLAPPEDWINDOW) ||
        !host->m_wndToolBar.CreateVelBar(host.get(), CClickDataToolBar::IDR_CLICKDATA))
        return std::unique_ptr<CWnd>();
    host->m_wndToolBar.SetWindowText("ｸﾘｯｸﾃﾞｰﾀ");
    host->SetWindowText("ｸﾘｯｸﾃﾞｰﾀ");
    // A telescope connected: goto and sync on, the centring commands and stop off, as the frame leaves them
    // with an object clicked and the mount idle.
    host->m_wndToolBar.SetTelescopeConnected(TRUE);
    for (int i = 0; i < host->m_wndToolBar.GetCount(); ++i) {
        const UINT id = host->m_wndToolBar.GetItemID(i);
        if (id == ID_SEPARATOR) continue;
        const BOOL on = id == CClickDataToolBar::ID_TEL_GOTO || id == CClickDataToolBar::ID_TEL_SYNC ||
                        id == CClickDataToolBar::ID_TELESCOPE_POSITION;
        host->m_wndToolBar.SetButtonStyle(i, on ? TBBS_BUTTON : TBBS_DISABLED);
    }
    host->MoveWindow(0, 0, 200, 80);
    host->ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();
    CRect bar;
    host->m_wndToolBar.GetWindowRect(&bar);
    host->ScreenToClient(&bar);
    host->MoveWindow(0, 0, std::max<LONG>(bar.right + 16, 160), bar.bottom);
    QCoreApplication::processEvents();
    return std::unique_ptr<CWnd>(host.release());
})

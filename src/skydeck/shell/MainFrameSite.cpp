// The observing site of the chart: the site dialog with the map, run from the chart's site command.
#include <cstdlib>

#include "Cat.h"
#include "CorVel.h"
#include "DlgObs.h"
#include "MainFrame.h"

void CMainFrame::OnChartSite()
{
    CDlgObs dlg;
    if (m_pCorVel) {
        dlg.m_dLongitude = std::atof(ChartDoit("? location.Longitude"));
        dlg.m_dLatitude = std::atof(ChartDoit("? location.Latitude"));
        dlg.m_nAltitude = std::atoi(ChartDoit("? location.Altitude"));
        dlg.m_dTimezone = std::atof(ChartDoit("? time.Timezone"));
    } else if (m_pCat) {
        // Without the chart the controller's current site is the one shown.
        dlg.m_dLongitude = m_pCat->GetCurrentObsLng();
        dlg.m_dLatitude = m_pCat->GetCurrentObsLat();
        dlg.m_nAltitude = static_cast<int>(m_pCat->GetCurrentObsAlt());
        dlg.m_dTimezone = m_pCat->GetCurrentObsTz();
    }
    if (dlg.DoModal() != IDOK) return;
    CString text;
    text.Format("location.Longitude = %f", dlg.m_dLongitude);
    ChartDoit(text);
    text.Format("location.Latitude = %f", dlg.m_dLatitude);
    ChartDoit(text);
    text.Format("location.Altitude = %d", dlg.m_nAltitude);
    ChartDoit(text);
    text.Format("time.Timezone = %f", dlg.m_dTimezone);
    ChartDoit(text);
    ChartDoit("Show Velar");
    m_wndCorVel.m_dTimeZone = dlg.m_dTimezone;
}

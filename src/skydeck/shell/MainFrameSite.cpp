// The observing site of the chart: the site dialog with the map, run from the chart's site command. The
// place chosen there is also the controller's site, which the mount, the goto's horizon test and the frames'
// header cards use: there is one site in use.
#include <cmath>
#include <cstdlib>

#include "Cat.h"
#include "CorVel.h"
#include "DlgObs.h"
#include "EphCalc.h"
#include "MainFrame.h"
#include "FwNumbers.h"

namespace {

// The controller's site at this place: a site of the list that is there, else the place added to the list
// under a new name. A connected mount is sent the date and the place, as the device setup's send does.
void UseControllerSite(CCat* cat, double longitude, double latitude, int altitude, double zone)
{
    int found = -1;
    for (int i = 0; i < cat->GetObsItemCount() && found < 0; ++i) {
        CCatObsItem site;
        if (!cat->GetObsItem(i, &site)) continue;
        if (std::fabs(site.m_dLongitude - longitude) < 1e-6 && std::fabs(site.m_dLatitude - latitude) < 1e-6 &&
            static_cast<int>(site.m_dAltitude) == altitude && std::fabs(site.m_dTimezone - zone) < 1e-6)
            found = i;
    }
    if (found >= 0) {
        cat->SetCurrentObs(found);
    } else {
        CCatObsItem site;
        site.m_strName = cat->GetNewObsName();
        site.m_dLongitude = longitude;
        site.m_dLatitude = latitude;
        site.m_dAltitude = altitude;
        site.m_dTimezone = zone;
        cat->AddObsItem(&site);
    }
    cat->UpdateObsListReg(TRUE);
    if (!cat->TelIsConnected()) return;
    tagADATE now{};
    GetNowDate(&now, cat->GetCurrentObsTz());
    cat->TelSetDateObs(now.year, now.month, now.day, now.hour, now.minute, now.second, now.timezone,
                       cat->GetCurrentObsLng(), cat->GetCurrentObsLat(), cat->GetCurrentObsAlt());
}

}  // namespace

void CMainFrame::OnChartSite()
{
    CDlgObs dlg;
    if (m_pCorVel) {
        dlg.m_dLongitude = FwAtof(ChartDoit("? location.Longitude"));
        dlg.m_dLatitude = FwAtof(ChartDoit("? location.Latitude"));
        dlg.m_nAltitude = std::atoi(ChartDoit("? location.Altitude"));
        dlg.m_dTimezone = FwAtof(ChartDoit("? time.Timezone"));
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
    m_wndCorVel.SetSiteZone(dlg.m_dTimezone);
    if (m_pCat) UseControllerSite(m_pCat, dlg.m_dLongitude, dlg.m_dLatitude, dlg.m_nAltitude, dlg.m_dTimezone);
}

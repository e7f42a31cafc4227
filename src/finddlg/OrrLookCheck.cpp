/*
 * Decides whether a caller may go on to centre on an object, asking the chart for everything it
 * needs. The tests run from cheap to costly: the coordinate mode, the path, whether the object can
 * ever rise at the site's latitude, and finally its computed altitude at the chart's time. The
 * first test that settles the matter returns, and only an object found below the horizon, or an
 * artificial satellite, reaches the dialog. A time chosen there is sent to the engine before IDOK
 * is returned.
 */
#include "OrrLookCheck.h"

#include <cstring>
#include <strings.h>

#include "ChartQuote.h"
#include "ChartReply.h"
#include "CorVel.h"
#include "DlgBelowHorizon.h"
#include "EphCalc.h"
#include "FindStrings.h"
#include "MsgBox.h"

namespace {

constexpr char kSatellitePrefix[] = "ArtificialSatellite";

CString Query(const char* format, const char* path)
{
    CString text;
    text.Format(format, path);
    return text;
}

}  // namespace

int COrrLookCheck::DoModal(CWnd* parent, CCorVel* engine, const char* path, const char* name)
{
    if (!engine || !path) return IDOK;
    if (strcasecmp(AskChart(engine, "? view.coordinate"), "Horizon") != 0) return IDOK;
    const char* display = name ? name : path;
    // the path goes into queries and the time statement's dialog: one that could carry a second
    // statement is refused
    if (!chart::ChartIsObjectRef(path)) {
        AfxMessageBox(FindFormat(15930, display), MB_OK | MB_ICONEXCLAMATION);
        return IDCANCEL;
    }

    const size_t prefix = sizeof(kSatellitePrefix) - 1;
    // The comparison is case-sensitive and needs at least one character after the prefix. Such a
    // path skips both the rising test and the altitude computation and goes straight to the
    // dialog.
    const bool satellite = strlen(path) > prefix && strncmp(path, kSatellitePrefix, prefix) == 0;
    if (!satellite) {
        tagAD position{};
        // Right ascension arrives in hours and is turned into degrees: 6 h becomes 90.
        position.a = AskNumber(engine, Query("? %s.position.rightascension", path)) * 15.0;
        position.b = AskNumber(engine, Query("? %s.position.declination", path));
        const double latitude = AskNumber(engine, "? location.latitude");
        const double dec = position.b;
        // The highest altitude an object reaches is 90 degrees minus the difference between
        // latitude and declination. At latitude 35 anything south of -55 never rises; at -35 the
        // limit is +55.
        if ((latitude >= 0.0 && dec < latitude - 90.0) || (latitude < 0.0 && dec > latitude + 90.0))
            return AfxMessageBox(FindFormat(15701, display), MB_OKCANCEL);

        tagADATE date{};
        date.year = AskInt(engine, "? Time.year");
        date.month = AskInt(engine, "? Time.month");
        date.day = AskInt(engine, "? Time.day");
        date.hour = AskInt(engine, "? Time.hour");
        date.minute = AskInt(engine, "? Time.minute");
        date.second = AskNumber(engine, "? Time.second");
        date.timezone = AskNumber(engine, "? Time.timezone");
        tagOBS site{};
        site.latitude = AskNumber(engine, "? location.latitude");
        site.longitude = AskNumber(engine, "? location.longitude");
        site.altitude = AskNumber(engine, "? location.height");
        tagATIME record{};
        // The record must be filled from date and site first, since the conversion to horizontal
        // coordinates reads it.
        SetATimeDate(&date, &site, &record);
        tagAD horizontal{};
        Coordinates(&record, EPH_EQU_J2000, &position, EPH_HORIZONTAL, &horizontal);
        // An altitude of exactly 0 counts as up.
        if (horizontal.b >= 0.0) return IDOK;
    }

    CDlgBelowHorizon dialog(engine, parent);
    dialog.m_strTarget = path;
    dialog.m_strName = display;
    if (dialog.DoModal() != IDOK) return IDCANCEL;
    // An empty command leaves the chart's time alone, and the caller still goes on.
    if (!dialog.m_strTimeCommand.IsEmpty()) engine->Doit(dialog.m_strTimeCommand);
    return IDOK;
}

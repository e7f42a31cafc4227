#include "AltSeries.h"

#include <cmath>
#include <cstring>
#include <string>

#include "AngleMath.h"
#include "ChartQuote.h"
#include "ChartReply.h"
#include "CorVel.h"
#include "EphCalc.h"
#include "FwTrace.h"

namespace {

// Altitude of a fixed place (right ascension and declination in degrees) at one step.
double AltitudeAt(double jd, double zone, tagOBS* site, double ra, double dec)
{
    tagATIME record{};
    SetATimeJd(jd, zone, site, &record);
    const tagAD in{ra, dec};
    tagAD out{0.0, 0.0};
    Coordinates(&record, EPH_EQU_J2000, &in, EPH_HORIZONTAL, &out);
    return CAltSeries::Whole(out.b);
}

}  // namespace

bool CAltSeries::IsSatellite(const char* name)
{
    static constexpr char kPrefix[] = "ArtificialSatellite";
    return name && std::strlen(name) > 19 && std::strncmp(name, kPrefix, sizeof kPrefix - 1) == 0;
}

double CAltSeries::Whole(double altitude) { return std::trunc(altitude + 0.5); }

bool CAltSeries::Calc(CCorVel* chart, const char* name, double startJd, int count, double interval, double zone,
                      tagOBS* site)
{
    m_Alt.RemoveAll();
    m_Alt.SetSize(count > 0 ? count : 0);
    for (int i = 0; i < GetSize(); ++i) m_Alt.SetAt(i, 0.0);
    if (!chart || !site || count <= 0) return false;
    if (!name || !chart::ChartIsObjectRef(name)) {
        TRACE("CAltSeries: refused object path \"%s\"\n", name ? name : "");
        return false;
    }

    // The chart's own time, to be put back afterwards.
    const int year = AskInt(chart, "? LST(Time.Year)");
    const int month = AskInt(chart, "? LST(Time.Month)");
    const int day = AskInt(chart, "? LST(Time.Day)");
    const int hour = AskInt(chart, "? LST(Time.Hour)");
    const int minute = AskInt(chart, "? LST(Time.Minute)");
    const double second = AskNumber(chart, "? LST(Time.Second)");
    const double savedZone = AskNumber(chart, "? Time.Timezone");

    CString raQuery, decQuery, command;
    raQuery.Format("? %s.position.RightAscension", name);
    decQuery.Format("? %s.position.Declination", name);

    if (IsSatellite(name)) {
        // Fast movers: asked at every step.
        for (int i = 0; i < count; ++i) {
            const double jd = startJd + i * interval;
            command.Format("Time.Timezone = %f;Time.JD = %f;Calc Velar", savedZone, jd);
            chart->Doit(command);
            const double ra = AskNumber(chart, raQuery) * 15.0;
            const double dec = AskNumber(chart, decQuery);
            m_Alt.SetAt(i, AltitudeAt(jd, zone, site, ra, dec));
        }
    } else {
        // Everything else is asked once, at the middle of the span.
        tagADATE middle{};
        JdToDate2(startJd + (count - 1) * interval / 2.0 + zone / 24.0, &middle);
        const int wholeSecond = static_cast<int>(std::floor(middle.second + 0.5));
        // A second rounded up to 60 is the next minute, and so on up the date.
        middle.second = 0.0;
        if (wholeSecond >= 60) {
            middle.timezone = 0.0;
            ChangeDate(&middle, 0, 0, 60.0, 1);
        }
        command.Format("Time.Timezone = %f;Time = LST(%d,%d,%d,%d,%d,%d);Calc Velar", zone, middle.year,
                       middle.month, middle.day, middle.hour, middle.minute,
                       wholeSecond >= 60 ? 0 : wholeSecond);
        chart->Doit(command);
        const double ra = AskNumber(chart, raQuery) * 15.0;
        const double dec = AskNumber(chart, decQuery);
        for (int i = 0; i < count; ++i) m_Alt.SetAt(i, AltitudeAt(startJd + i * interval, zone, site, ra, dec));
    }

    // The fixed object's statement set the graph's zone; the chart gets its own back with its time.
    if (!IsSatellite(name) && zone != savedZone)
        command.Format("Time.Timezone = %f;Time = LST(%d,%d,%d,%d,%d,%f); Calc Velar", savedZone, year, month, day,
                       hour, minute, second);
    else
        command.Format("Time = LST(%d,%d,%d,%d,%d,%f); Calc Velar", year, month, day, hour, minute, second);
    chart->Doit(command);
    return true;
}

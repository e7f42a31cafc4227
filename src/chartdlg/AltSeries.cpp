#include "AltSeries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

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

// The reply of several queries in one call, at its ";".
std::vector<CString> SplitReply(const CString& reply)
{
    std::vector<CString> parts;
    int start = 0;
    for (;;) {
        const int semicolon = reply.Find(';', start);
        if (semicolon < 0) {
            parts.push_back(reply.Mid(start));
            return parts;
        }
        parts.push_back(reply.Mid(start, semicolon - start));
        start = semicolon + 1;
    }
}

// Sends the statement with the two position queries; right ascension in degrees, declination in degrees.
void AskPosition(CCorVel* chart, const CString& command, double& ra, double& dec)
{
    const std::vector<CString> parts = SplitReply(AskChart(chart, command));
    ra = parts.size() >= 2 ? ReplyNumber(parts[parts.size() - 2]) * 15.0 : 0.0;
    dec = parts.size() >= 2 ? ReplyNumber(parts[parts.size() - 1]) : 0.0;
}

}  // namespace

void CAltSeries::FixedAltitudes(double startJd, int count, double interval, double zone, tagOBS* site, double ra,
                                double dec)
{
    // A fixed place's apparent position and the sidereal time are taken once, at the middle of the span;
    // over a day precession and nutation move the place by far less than the whole degrees kept, and the
    // sidereal time runs at its constant rate. Each step is then one hour angle and one altitude.
    const double middleJd = startJd + (count - 1) * interval / 2.0;
    tagATIME record{};
    SetATimeJd(middleJd, zone, site, &record);
    const tagAD in{ra, dec};
    tagAD apparent{ra, dec};
    Coordinates(&record, EPH_EQU_J2000, &in, EPH_EQU_APPARENT, &apparent);
    constexpr double kDeg = 3.14159265358979323846 / 180.0;
    constexpr double kSiderealDegreesPerDay = 360.98564736629;
    const double sinLat = std::sin(site->latitude * kDeg), cosLat = std::cos(site->latitude * kDeg);
    const double sinDec = std::sin(apparent.b * kDeg), cosDec = std::cos(apparent.b * kDeg);
    for (int i = 0; i < count; ++i) {
        const double jd = startJd + i * interval;
        const double hourAngle = (record.lstDeg + kSiderealDegreesPerDay * (jd - middleJd) - apparent.a) * kDeg;
        const double s = std::clamp(sinLat * sinDec + cosLat * cosDec * std::cos(hourAngle), -1.0, 1.0);
        m_Alt.SetAt(i, Whole(std::asin(s) / kDeg));
    }
}

double CAltSeries::ExactAltitude(double jd, double zone, tagOBS* site, double ra, double dec)
{
    return AltitudeAt(jd, zone, site, ra, dec);
}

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

    // The chart's own time, to be put back afterwards: one call for the seven queries.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0.0, savedZone = 0.0;
    {
        const CString reply = AskChart(chart, "? LST(Time.Year);? LST(Time.Month);? LST(Time.Day);? LST(Time.Hour);"
                                              "? LST(Time.Minute);? LST(Time.Second);? Time.Timezone");
        const std::vector<CString> parts = SplitReply(reply);
        auto part = [&](size_t i) { return i < parts.size() ? parts[i] : CString(); };
        year = ReplyInt(part(0));
        month = ReplyInt(part(1));
        day = ReplyInt(part(2));
        hour = ReplyInt(part(3));
        minute = ReplyInt(part(4));
        second = ReplyNumber(part(5));
        savedZone = ReplyNumber(part(6));
    }

    CString raQuery, command;
    // The position's two queries ride on the statement that sets the time (one call per position).
    raQuery.Format(";? %s.position.RightAscension;? %s.position.Declination", name, name);

    if (IsSatellite(name)) {
        // Fast movers: asked at every step.
        for (int i = 0; i < count; ++i) {
            const double jd = startJd + i * interval;
            command.Format("Time.Timezone = %f;Time.JD = %f;Calc Velar", savedZone, jd);
            double ra = 0.0, dec = 0.0;
            AskPosition(chart, command + raQuery, ra, dec);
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
        double ra = 0.0, dec = 0.0;
        AskPosition(chart, command + raQuery, ra, dec);
        FixedAltitudes(startJd, count, interval, zone, site, ra, dec);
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

// The sky at the chart's time and site: coordinate conversions between the constructor systems, places
// of the Sun, Moon and planets, altitude and azimuth (from south through west), rise, transit, set and
// twilight of the local day, and the object-relative values that depend on them. Built on the calendar
// library; a ChartSky is made for one time and site and is cheap to make.
#pragma once

#include "ChartObjects.h"
#include "ChartValue.h"
#include "EphCalc.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace chart {

// The refraction (degrees) that lifts a true altitude (degrees) to the apparent one; none below -2 degrees.
double Refraction(double trueAlt);

struct Satellite;
struct ObserverSite;
// The site of a sky record as the satellite model takes it.
ObserverSite SiteOf(const tagOBS& site);

// Apparent places of the bodies at one chart time and site, kept between queries (the engine owns it; a
// new time or site empties it).
struct SkyCache {
    double jdUt = 0.0;
    double longitude = 0.0, latitude = 0.0, altitudeM = 0.0;  // the site: the Moon and satellites are seen from it
    std::map<std::pair<int, int>, std::pair<double, double>> apparent;  // (kind, index) -> RA, Dec degrees
};

struct SkyContext {
    double jdUt = 2451545.0;
    double timezone = 9.0;    // hours east of UT
    double longitude = 135.0; // degrees east
    double latitude = 35.0;
    double altitudeM = 0.0;
    bool refraction = true;   // apparent altitudes include refraction
    bool spaceView = false;   // the chart shows the solar system in space (the Earth is one of its bodies)
};

class ChartSky {
public:
    // state: the loaded element files (comets and minor planets); may be null.
    explicit ChartSky(const SkyContext& ctx, const ChartState* state = nullptr, SkyCache* cache = nullptr);

    // Components in the constructor units (right ascension in hours). Horizontal altitudes are apparent
    // (refraction included) when the context asks for it.
    std::optional<std::pair<double, double>> Convert(CoordSystem from, double a, double b, CoordSystem to) const;
    // J2000 place of an object (hours, degrees), when the sky model can compute it.
    std::optional<SkyPoint> PlaceOf(const ChartObject& obj) const;
    // Object-relative values the sky model answers (".position.altitude", ".jd.rise", ".magnitude" ...).
    // nullopt: not a value of this object; "" or "*": no value.
    std::optional<std::string> Answer(const ChartObject& obj, std::string_view foldedSuffix) const;
    // The time-lock instant: sunrise (rise TRUE) or sunset of the local day plus offset minutes, or the
    // moment the Sun's centre crosses offset degrees on that branch. nullopt when it does not occur.
    std::optional<double> LockTime(bool rise, bool byMinute, double offset) const;

private:
    // Apparent place of date (degrees) of a body with an ephemeris, or nullopt.
    std::optional<std::pair<double, double>> ApparentOf(const ChartObject& obj, double jdUt) const;
    std::optional<std::pair<double, double>> ComputeApparent(const ChartObject& obj, double jdUt) const;
    double AltitudeAt(const ChartObject& obj, const SkyPoint& j2000, double jdUt) const;
    std::optional<double> Event(const ChartObject& obj, int event, std::optional<double> belowDeg) const;

    const Satellite* SatelliteOf(const ChartObject& obj) const;
    const ElementRecord* ElementsOf(const ChartObject& obj, double jdUt) const;
    std::optional<std::string> ElementAnswer(const ChartObject& obj, std::string_view s) const;
    double SunDistance() const;  // AU

    SkyContext m_ctx;
    const ChartState* m_state = nullptr;
    SkyCache* m_cache = nullptr;
    tagOBS m_site{};
    tagATIME m_rec{};
};

}  // namespace chart

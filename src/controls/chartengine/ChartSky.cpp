/*
 * Finds where an object of the chart stands in the sky and answers text queries about it. The
 * constructor fixes time and site in m_rec and m_site. PlaceOf yields J2000 places; for moving
 * bodies it starts from ApparentOf, which goes through the cache to ComputeApparent and gives
 * places of date as seen from the site. Event samples altitudes or hour angles over the local day
 * to find rise, transit and set. Answer matches the query word and draws on all of these, while
 * Convert changes between coordinate systems. Equatorial right ascensions are in hours in PlaceOf
 * and Convert, but in degrees in ApparentOf and tagAD.
 */
#include "ChartSky.h"

#include "ChartCatalogs.h"

#include "ChartData.h"
#include "ChartMoons.h"
#include "ChartOrbits.h"
#include "ChartShowers.h"
#include "ChartStars.h"
#include "ChartSatellites.h"
#include "ChartTime.h"

#include <libnova/libnova.h>
// libnova defines the epoch as a macro; our coordinate-system enumerator has the same name.
#undef B1950

#include <algorithm>
#include <array>
#include <cmath>

namespace chart {

namespace {

constexpr double kStandardHorizon = -0.5667;  // stars and planets: refraction at the horizon
// Light time in days for one astronomical unit, about 499 seconds.
constexpr double kLightDaysPerAu = 0.0057755183;

int EphSystem(CoordSystem s)
{
    // There is no default case, so a value outside the enumerators reaches the J2000 return below.
    switch (s) {
    case CoordSystem::Horizontal: return EPH_HORIZONTAL;
    case CoordSystem::J2000: return EPH_EQU_J2000;
    case CoordSystem::B1950: return EPH_EQU_B1950;
    case CoordSystem::MeanOfDate: return EPH_EQU_MEAN;
    case CoordSystem::ApparentOfDate: return EPH_EQU_APPARENT;
    case CoordSystem::Ecliptic: return EPH_ECLIPTIC;
    case CoordSystem::Galactic: return EPH_GALACTIC;
    }
    return EPH_EQU_J2000;
}

// Tells whether the first coordinate of a system is a right ascension in hours. Convert multiplies
// or divides by 15 on this answer, so a new equatorial system must be added here as well as in
// EphSystem.
bool InHours(CoordSystem s)
{
    return s == CoordSystem::J2000 || s == CoordSystem::B1950 || s == CoordSystem::MeanOfDate ||
           s == CoordSystem::ApparentOfDate;
}

constexpr double kB1875Jd = 2405889.258550475;  // Besselian epoch 1875.0


// The libnova functions of one planet, each taking a Julian day. Rows are picked by obj.index. A
// null magnitude marks a row without functions, and Answer tests it before it calls any of the
// others.
struct PlanetFns {
    double (*magnitude)(double);
    double (*sdiam)(double);
    double (*disk)(double);
    double (*earthDist)(double);
    double (*solarDist)(double);
};

// In the order of PlanetWords(); Earth has none.
const PlanetFns kPlanetFns[] = {
    {ln_get_mercury_magnitude, ln_get_mercury_sdiam, ln_get_mercury_disk, ln_get_mercury_earth_dist, ln_get_mercury_solar_dist},
    {ln_get_venus_magnitude, ln_get_venus_sdiam, ln_get_venus_disk, ln_get_venus_earth_dist, ln_get_venus_solar_dist},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {ln_get_mars_magnitude, ln_get_mars_sdiam, ln_get_mars_disk, ln_get_mars_earth_dist, ln_get_mars_solar_dist},
    {ln_get_jupiter_magnitude, ln_get_jupiter_equ_sdiam, ln_get_jupiter_disk, ln_get_jupiter_earth_dist, ln_get_jupiter_solar_dist},
    {ln_get_saturn_magnitude, ln_get_saturn_equ_sdiam, ln_get_saturn_disk, ln_get_saturn_earth_dist, ln_get_saturn_solar_dist},
    {ln_get_uranus_magnitude, ln_get_uranus_sdiam, ln_get_uranus_disk, ln_get_uranus_earth_dist, ln_get_uranus_solar_dist},
    {ln_get_neptune_magnitude, ln_get_neptune_sdiam, ln_get_neptune_disk, ln_get_neptune_earth_dist, ln_get_neptune_solar_dist},
    {ln_get_pluto_magnitude, ln_get_pluto_sdiam, ln_get_pluto_disk, ln_get_pluto_earth_dist, ln_get_pluto_solar_dist},
};

// The planet a moon goes round.
std::optional<ChartObject> PlanetOfMoon(const ChartObject& obj)
{
    // The moon's index counts from 0 and is not checked here. Only the planet's word is folded, so
    // the word in the moon table must already be in folded form to match.
    const auto planets = PlanetWords();
    const std::string_view word = PlanetMoons()[size_t(obj.index)].planet;
    for (size_t i = 0; i < planets.size(); ++i) {
        if (FoldAscii(planets[i]) != word) continue;
        ChartObject p;
        p.kind = ObjectKind::Planet;
        p.index = int(i);
        return p;
    }
    return std::nullopt;
}

// True for objects whose place is computed anew for each moment. AltitudeAt and the azimuth and
// altitude answers then start from the apparent place instead of a fixed J2000 one. The Earth is
// left out, as it has no place in its own sky.
bool HasEphemeris(const ChartObject& obj)
{
    return obj.kind == ObjectKind::Sun || obj.kind == ObjectKind::Moon || obj.kind == ObjectKind::Comet ||
           obj.kind == ObjectKind::MinorPlanet || obj.kind == ObjectKind::PlanetMoon || obj.kind == ObjectKind::Satellite ||
           (obj.kind == ObjectKind::Planet && PlanetWords()[size_t(obj.index)] != "Earth");
}

std::string Real(double v) { return FormatReal(v); }

constexpr double kRad = M_PI / 180.0;
constexpr double kEarthRadiusKm = 6378.14;
constexpr double kMoonRadiusKm = 1737.4;
constexpr double kAuKm = 149597870.7;
// Divided by the distance in AU it gives the Sun's apparent radius: about 0.267 degrees at 1 AU.
constexpr double kSunSemidiameterAt1Au = 959.63 / 3600.0;  // degrees

// The site's place seen from the Earth's centre (km), in the axes of the true equator and equinox of date:
// its place on the Earth's ellipsoid, turned by the local sidereal time.
std::array<double, 3> SiteOfDate(const tagATIME& rec, const tagOBS& site)
{
    constexpr double kPolarRatio = 0.99664719;  // b / a
    // u is the reduced latitude, which places the site on the ellipse: latitude 35 gives about
    // 34.91 degrees.
    const double phi = site.latitude * kRad, u = std::atan(kPolarRatio * std::tan(phi));
    // Metres to kilometres to equatorial Earth radii, the unit in which rhoSin and rhoCos are
    // summed.
    const double height = site.altitude / 1000.0 / kEarthRadiusKm;
    const double rhoSin = kPolarRatio * std::sin(u) + height * std::sin(phi);
    const double rhoCos = std::cos(u) + height * std::cos(phi);
    const double theta = rec.lstDeg * kRad;
    return {kEarthRadiusKm * rhoCos * std::cos(theta), kEarthRadiusKm * rhoCos * std::sin(theta), kEarthRadiusKm * rhoSin};
}

// The same in J2000 axes, AU.
SpaceVector SiteInJ2000(const tagATIME& rec, const tagOBS& site)
{
    const auto s = SiteOfDate(rec, site);
    tagTURN toTrue{};
    TrueOfDateTurn(&rec, &toTrue);
    SpaceVector out{};
    // The first matrix index runs over the sum, so this applies the transpose. For a rotation that
    // is the inverse, and it takes the vector from the true axes of date back to J2000.
    for (int i = 0; i < 3; ++i) out[size_t(i)] = (toTrue.m[0][i] * s[0] + toTrue.m[1][i] * s[1] + toTrue.m[2][i] * s[2]) / kAuKm;
    return out;
}

// A geocentric apparent place of date (degrees) and distance (km) seen from the site instead.
struct SitePlace {
    double ra, dec, distanceKm;
};

SitePlace FromSite(double raDeg, double decDeg, double distanceKm, const tagATIME& rec, const tagOBS& site)
{
    const auto s = SiteOfDate(rec, site);
    const double a = raDeg * kRad, d = decDeg * kRad;
    // The body's vector from the Earth's centre minus the site's vector. Both must be in
    // kilometres and in the same axes of date, so callers scale distances in AU by kAuKm first.
    const double x = distanceKm * std::cos(d) * std::cos(a) - s[0];
    const double y = distanceKm * std::cos(d) * std::sin(a) - s[1];
    const double z = distanceKm * std::sin(d) - s[2];
    double ra = std::atan2(y, x) / kRad;
    // atan2 gives -180 to 180 degrees; -30 becomes 330.
    if (ra < 0.0) ra += 360.0;
    const double r = std::sqrt(x * x + y * y + z * z);
    return {ra, std::asin(z / r) / kRad, r};
}

// Angle between two places, degrees.
double Separation(double ra1, double dec1, double ra2, double dec2)
{
    const double a1 = ra1 * kRad, d1 = dec1 * kRad, a2 = ra2 * kRad, d2 = dec2 * kRad;
    const double x = std::cos(d1) * std::sin(d2) - std::sin(d1) * std::cos(d2) * std::cos(a2 - a1);
    const double y = std::cos(d2) * std::sin(a2 - a1);
    const double z = std::sin(d1) * std::sin(d2) + std::cos(d1) * std::cos(d2) * std::cos(a2 - a1);
    // atan2 of both sine and cosine stays accurate for very small angles, where an arc cosine
    // alone would lose digits. The eclipse magnitudes depend on such small separations.
    return std::atan2(std::hypot(x, y), z) / kRad;
}

// The part of the Sun's diameter the Moon covers, both seen from the site; negative when they do not touch.
double SolarEclipseMagnitude(const tagATIME& rec, const tagOBS& site)
{
    tagSUN sun{};
    tagMOON moon{};
    CalcSun(&rec, &sun);
    CalcMoon(&rec, &moon, &sun);
    const SitePlace s = FromSite(sun.ra, sun.dec, sun.r * kAuKm, rec, site);
    const SitePlace m = FromSite(moon.ra, moon.dec, moon.r, rec, site);
    const double sunRadius = kSunSemidiameterAt1Au * kAuKm / s.distanceKm;
    const double moonRadius = std::asin(kMoonRadiusKm / m.distanceKm) / kRad;
    // Zero when the discs just touch, since the separation then equals the sum of the radii. With
    // radii 0.26 and 0.27 and centres 0.30 apart it is (0.53 - 0.30) / 0.52, about 0.44. A Moon
    // larger than the Sun and centred on it gives more than 1.
    return (sunRadius + moonRadius - Separation(s.ra, s.dec, m.ra, m.dec)) / (2.0 * sunRadius);
}

// The part of the Moon's diameter inside the Earth's umbra (enlarged by a fiftieth for the atmosphere);
// negative when the Moon does not touch it.
double LunarEclipseMagnitude(const tagATIME& rec)
{
    tagSUN sun{};
    tagMOON moon{};
    CalcSun(&rec, &sun);
    CalcMoon(&rec, &moon, &sun);
    const double moonParallax = std::asin(kEarthRadiusKm / moon.r) / kRad;
    const double sunParallax = std::asin(kEarthRadiusKm / (sun.r * kAuKm)) / kRad;
    // Angular radius of the umbra at the Moon's distance. With parallaxes of 0.95 and 0.0024
    // degrees and a solar radius of 0.2666 it is 1.02 * (0.9484 + 0.0024 - 0.2666), about 0.70
    // degrees.
    const double umbra = 1.02 * (0.99834 * moonParallax + sunParallax - kSunSemidiameterAt1Au / sun.r);
    const double moonRadius = std::asin(kMoonRadiusKm / moon.r) / kRad;
    // The shadow's axis points away from the Sun: right ascension turned by 180 degrees,
    // declination with its sign changed. A Sun at 200, -8 puts the axis at 20, +8. No site enters,
    // as the Moon's passage through the shadow is the same for every observer.
    const double fromAxis = Separation(std::fmod(sun.ra + 180.0, 360.0), -sun.dec, moon.ra, moon.dec);
    return (umbra + moonRadius - fromAxis) / (2.0 * moonRadius);
}

// "jd.rise", "jd.set.belowthehorizon.18" -> event code and depression.
bool ParseEvent(std::string_view s, int& event, std::optional<double>& below)
{
    if (s.substr(0, 3) != "jd.") return false;
    s.remove_prefix(3);
    // Without a further dot find returns npos, and substr then takes the whole rest.
    std::string_view word = s.substr(0, s.find('.'));
    if (word == "rise") event = EPH_EVENT_RISE;
    else if (word == "transit") event = EPH_EVENT_TRANSIT;
    else if (word == "set") event = EPH_EVENT_SET;
    else return false;
    s.remove_prefix(word.size());
    if (s.empty()) return true;
    constexpr std::string_view kBelow = ".belowthehorizon.";
    // A transit has no horizon, so it takes no depression. below stays unset when the suffix is
    // absent, which lets Event use its own default horizon for the kind of object.
    if (event == EPH_EVENT_TRANSIT || s.substr(0, kBelow.size()) != kBelow) return false;
    auto deg = ParseNumber(s.substr(kBelow.size()));
    if (!deg || *deg < -90.0 || *deg > 90.0) return false;
    below = *deg;
    return true;
}

}  // namespace

// Degrees to add to a true altitude, for 1010 millibars and 10 degrees Celsius. Below -2 degrees
// it is zero, so places well under the horizon are not moved.
double Refraction(double trueAlt) { return trueAlt < -2.0 ? 0.0 : ln_get_refraction_adj(trueAlt, 1010.0, 10.0); }

ChartSky::ChartSky(const SkyContext& ctx, const ChartState* state, SkyCache* cache)
    : m_ctx(ctx), m_state(state), m_cache(cache)
{
    // The cache keys hold only kind and index, not time or site. Places kept for another moment or
    // observer must be dropped here, or ApparentOf would return them as current.
    if (m_cache && (m_cache->jdUt != ctx.jdUt || m_cache->longitude != ctx.longitude ||
                    m_cache->latitude != ctx.latitude || m_cache->altitudeM != ctx.altitudeM)) {
        m_cache->apparent.clear();
        m_cache->jdUt = ctx.jdUt;
        m_cache->longitude = ctx.longitude, m_cache->latitude = ctx.latitude, m_cache->altitudeM = ctx.altitudeM;
    }
    m_site.latitude = ctx.latitude;
    m_site.longitude = ctx.longitude;
    m_site.altitude = ctx.altitudeM;
    // m_site is filled first because the record is made for that site. m_rec then stands for the
    // chart time; methods asked about another moment build a record of their own.
    SetATimeJd(ctx.jdUt, ctx.timezone, &m_site, &m_rec);
}

// Converts at the chart time. Equatorial first coordinates go in and come out in hours, the others
// in degrees, and the result lies from 0 up to but not including 24 or 360. With refraction on,
// horizontal altitudes are apparent ones on both sides.
std::optional<std::pair<double, double>> ChartSky::Convert(CoordSystem from, double a, double b, CoordSystem to) const
{
    tagAD in{InHours(from) ? a * 15.0 : a, b}, out{};
    if (from == CoordSystem::Horizontal && m_ctx.refraction) {
        // Apparent -> true altitude: the refraction is that of the true altitude, found by iterating.
        double t = b;
        for (int i = 0; i < 4; ++i) t = b - Refraction(t);
        in.b = t;
    }
    if (!Coordinates(&m_rec, EphSystem(from), &in, EphSystem(to), &out)) return std::nullopt;
    // The computed altitude is the true one, which Refraction expects, so no iteration is needed
    // in this direction.
    if (to == CoordSystem::Horizontal && m_ctx.refraction) out.b += Refraction(out.b);
    double x = InHours(to) ? out.a / 15.0 : out.a;
    const double period = InHours(to) ? 24.0 : 360.0;
    x = std::fmod(x, period);
    if (x < 0) x += period;
    // A tiny negative value plus the period can round to the period itself: -1e-17 + 24 is exactly
    // 24. This turns it into 0.
    if (x >= period) x = 0.0;
    return std::make_pair(x, out.b);
}

std::optional<std::pair<double, double>> ChartSky::ApparentOf(const ChartObject& obj, double jdUt) const
{
    // Only the chart time is cached. Event asks for many other moments, whose places would
    // otherwise be stored under the same key.
    const bool cached = m_cache && jdUt == m_ctx.jdUt;
    const std::pair<int, int> key{int(obj.kind), obj.index};
    if (cached) {
        auto it = m_cache->apparent.find(key);
        if (it != m_cache->apparent.end()) return it->second;
    }
    auto place = ComputeApparent(obj, jdUt);
    // Failures are not stored, so an object without a place is computed again at each call.
    if (cached && place) m_cache->apparent[key] = *place;
    return place;
}

std::optional<std::pair<double, double>> ChartSky::ComputeApparent(const ChartObject& obj, double jdUt) const
{
    tagOBS site = m_site;
    tagATIME rec{};
    // Built for jdUt rather than taken from m_rec, since Event samples the whole day through this
    // method.
    SetATimeJd(jdUt, m_ctx.timezone, &site, &rec);
    if (obj.kind == ObjectKind::Sun || obj.kind == ObjectKind::Moon) {
        // Needed for the Moon too: CalcMoonFull takes the Sun's record.
        tagSUN sun{};
        CalcSun(&rec, &sun);
        if (obj.kind == ObjectKind::Sun) {
            // Seen from the site: the Sun's parallax is nearly 9 arc seconds.
            const SitePlace topo = FromSite(sun.ra, sun.dec, sun.r * kAuKm, rec, site);
            return std::make_pair(topo.ra, topo.dec);
        }
        // The Moon as seen from the site: its parallax reaches a degree.
        tagMOON moon{};
        CalcMoonFull(&rec, &moon, &sun);
        const SitePlace topo = FromSite(moon.ra, moon.dec, moon.r, rec, site);
        return std::make_pair(topo.ra, topo.dec);
    }
    if (obj.kind == ObjectKind::Satellite) {
        // Topocentric: a satellite's parallax is its whole point.
        const Satellite* s = SatelliteOf(obj);
        auto look = s ? LookAt(s->orbit, SiteOf(m_site), jdUt) : std::nullopt;
        if (!look) return std::nullopt;
        return std::make_pair(look->raDeg, look->decDeg);
    }
    if (obj.kind == ObjectKind::Comet || obj.kind == ObjectKind::MinorPlanet) {
        const ElementRecord* r = ElementsOf(obj, jdUt);
        if (!r) return std::nullopt;
        // Seen from the site: the light time from there, and the aberration of that direction (a body a
        // few Earth radii away stands degrees from its geocentric place).
        const OrbitPlace o = OrbitAt(*r, rec.jdTt, SiteInJ2000(rec, site));
        // The site has already gone into OrbitAt, so no FromSite follows as it does for the
        // planets; a second shift would count the parallax twice.
        tagAD j2000{o.ra, o.dec}, app{};
        if (!Coordinates(&rec, EPH_EQU_J2000, &j2000, EPH_EQU_APPARENT, &app)) return std::nullopt;
        return std::make_pair(app.a, app.b);
    }
    if (obj.kind == ObjectKind::PlanetMoon) {
        // The planet's apparent place moved by the moon's offset on the sky, so that the moons stand
        // exactly where they belong around the drawn planet.
        const auto planet = PlanetOfMoon(obj);
        if (!planet) return std::nullopt;
        // Taken through ApparentOf, so at the chart time all moons of a planet share its one
        // cached centre.
        const auto centre = ApparentOf(*planet, jdUt);
        const auto moon = PlanetMoonPlace(obj.index, rec.jdTt);
        if (!centre || !moon) return std::nullopt;
        const auto [ra0, dec0] = *centre;
        const double dec = dec0 + moon->northArcsec / 3600.0;
        // A step east spans more right ascension away from the equator: 30 arc seconds at
        // declination 60 are 60 arc seconds of right ascension. The lower bound keeps the division
        // finite at the poles.
        double ra = ra0 + moon->eastArcsec / 3600.0 / std::max(1e-6, std::cos(dec0 * M_PI / 180.0));
        ra = std::fmod(ra + 360.0, 360.0);
        return std::make_pair(ra, dec);
    }
    if (obj.kind != ObjectKind::Planet || !HasEphemeris(obj)) return std::nullopt;
    // Geocentric place from the heliocentric places of date, corrected for light time.
    const int body = obj.index + 1;
    // Heliocentric longitude and latitude in degrees and distance in AU. The Earth's place is
    // taken once at the time of observation; only the planet is moved back for light time.
    double le = 0, be = 0, re = 0;
    CalcPlanetLbr(rec.jdTt, EPH_BODY_EARTH, &le, &be, &re);
    auto rect = [](double l, double b, double r, double out[3]) {
        const double lr = l * M_PI / 180.0, br = b * M_PI / 180.0;
        out[0] = r * std::cos(br) * std::cos(lr);
        out[1] = r * std::cos(br) * std::sin(lr);
        out[2] = r * std::sin(br);
    };
    double e[3], p[3], d[3] = {};
    rect(le, be, re, e);
    double tau = 0.0;
    // The first round uses tau 0 and yields a distance, the second places the planet where it was
    // when the light left it. At 5 AU tau is about 0.029 day, or 42 minutes.
    for (int i = 0; i < 2; ++i) {
        double l = 0, b = 0, r = 0;
        CalcPlanetLbr(rec.jdTt - tau, body, &l, &b, &r);
        rect(l, b, r, p);
        for (int k = 0; k < 3; ++k) d[k] = p[k] - e[k];
        tau = kLightDaysPerAu * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    // The geometric place is referred to the mean ecliptic and equinox of date: turned to the mean equator
    // of date by the mean obliquity, it takes nutation and annual aberration like any other place.
    const double eps = (rec.obliquity - rec.nutObl) * M_PI / 180.0;
    // A turn about the x axis, which leaves d[0] unchanged. With eps 23.44 degrees the vector (0,
    // 1, 0) becomes (0, 0.917, 0.398), which is declination 23.44. Subtracting nutObl above gives
    // the mean obliquity; nutation enters in the Coordinates call below, so keeping it here would
    // count it twice.
    const double equator[3] = {d[0], d[1] * std::cos(eps) - d[2] * std::sin(eps), d[1] * std::sin(eps) + d[2] * std::cos(eps)};
    tagAD mean{std::atan2(equator[1], equator[0]) * 180.0 / M_PI, std::atan2(equator[2], std::hypot(equator[0], equator[1])) * 180.0 / M_PI};
    if (mean.a < 0.0) mean.a += 360.0;
    tagAD equ{};
    if (!Coordinates(&rec, EPH_EQU_MEAN, &mean, EPH_EQU_APPARENT, &equ)) return std::nullopt;
    // Seen from the site: the parallax is 8.8 arc seconds at 1 AU, half a minute for Venus at its nearest.
    const double distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Coordinates returns a direction only, so the distance from the light-time loop is joined to
    // it again before the shift to the site.
    const SitePlace topo = FromSite(equ.a, equ.b, distance * kAuKm, rec, site);
    return std::make_pair(topo.ra, topo.dec);
}

// Gives right ascension in hours and declination in degrees, J2000, at the chart time. Kinds that
// carry a stored point return it; moving bodies are computed and turned back from the place of
// date.
std::optional<SkyPoint> ChartSky::PlaceOf(const ChartObject& obj) const
{
    switch (obj.kind) {
    case ObjectKind::Point:
        if (obj.given.system == CoordSystem::J2000) return obj.point;
        // Converted anew at each call, so a point given by azimuth and altitude keeps its spot
        // above the horizon while its J2000 place changes with time.
        if (auto p = Convert(obj.given.system, obj.given.a, obj.given.b, CoordSystem::J2000)) return SkyPoint{p->first, p->second};
        return std::nullopt;
    case ObjectKind::TelescopePos:
    case ObjectKind::ClickMark:
    case ObjectKind::Star:
    case ObjectKind::DeepSky:
    case ObjectKind::ExtensionStar:
    case ObjectKind::Adf:
    case ObjectKind::Nova:
    case ObjectKind::SuperNova:
    case ObjectKind::Asterism: return obj.point;
    case ObjectKind::Radiant: {
        // Computed for the chart time because a radiant drifts from day to day; RadiantAt returns
        // degrees, hence the division by 15.
        const RadiantPlace r = RadiantAt(obj.index, m_ctx.jdUt);
        return SkyPoint{r.raDeg / 15.0, r.decDeg};
    }
    case ObjectKind::Constellation: {
        // Where its name is written: the place the chart centres on and the search looks up.
        const auto labels = ConstellationLabelPoints();
        // The index counts from 1.
        if (obj.index < 1 || size_t(obj.index) > labels.size()) return std::nullopt;
        const LabelPoint& at = labels[size_t(obj.index - 1)];
        return SkyPoint{at.raHours, at.decDeg};
    }
    default: break;
    }
    auto app = ApparentOf(obj, m_ctx.jdUt);
    if (!app) return std::nullopt;
    tagAD in{app->first, app->second}, out{};
    // This undoes the change of coordinate system but not the shift to the site, so the J2000
    // place of a near body keeps its parallax.
    if (!Coordinates(&m_rec, EPH_EQU_APPARENT, &in, EPH_EQU_J2000, &out)) return std::nullopt;
    return SkyPoint{out.a / 15.0, out.b};
}

double ChartSky::AltitudeAt(const ChartObject& obj, const SkyPoint& j2000, double jdUt) const
{
    tagOBS site = m_site;
    tagATIME rec{};
    SetATimeJd(jdUt, m_ctx.timezone, &site, &rec);
    tagAD in{}, out{};
    int from = EPH_EQU_J2000;
    // When a body has no apparent place at this moment, the J2000 place of the caller stands in
    // for it.
    if (auto app = HasEphemeris(obj) ? ApparentOf(obj, jdUt) : std::nullopt) {
        in = {app->first, app->second};
        from = EPH_EQU_APPARENT;
    } else {
        in = {j2000.ra * 15.0, j2000.dec};
    }
    Coordinates(&rec, from, &in, EPH_HORIZONTAL, &out);
    // No refraction is added even when the chart shows it. Event allows for it by lowering the
    // horizon to kStandardHorizon instead.
    return out.b;  // geometric
}

// Searches the local calendar day that holds the chart time. Sun and Moon go to GetRiseSet,
// satellites to PassAround, and other objects to the stepping search below. nullopt means that the
// event was not found. belowDeg counts downwards from the horizon.
std::optional<double> ChartSky::Event(const ChartObject& obj, int event, std::optional<double> belowDeg) const
{
    tagADATE day{};
    const CivilTime local = CivilInZone(m_ctx.jdUt, m_ctx.timezone);
    day.year = local.year, day.month = local.month, day.day = local.day, day.timezone = m_ctx.timezone;
    if (obj.kind == ObjectKind::Sun || obj.kind == ObjectKind::Moon) {
        InitRiseSet(&day, &m_site);
        double jd = 0.0;
        // The sign turns a depression into an altitude: 18 becomes -18.
        const double altitude = belowDeg ? -*belowDeg : 0.0;
        const int body = obj.kind == ObjectKind::Sun ? EPH_BODY_SUN : EPH_BODY_MOON;
        tagOBS site = m_site;
        if (!GetRiseSet(m_ctx.timezone, body, 0, event, &site, altitude, &jd)) return std::nullopt;
        return jd;
    }
    if (obj.kind == ObjectKind::Satellite) {
        // The pass in progress at the chart time, else the next one of the local day.
        const Satellite* s = SatelliteOf(obj);
        day.hour = 0;
        const double start = GetJd(&day);
        // Rise and set are looked for over the whole local day, but the pass is chosen from the
        // chart time on. The default horizon is 0 here, not kStandardHorizon.
        auto pass = s ? PassAround(s->orbit, SiteOf(m_site), std::max(start, m_ctx.jdUt), start, start + 1.0,
                                   belowDeg ? -*belowDeg : 0.0)
                      : std::nullopt;
        if (!pass) return std::nullopt;
        // Each moment may itself be empty, when it lies outside the day's window.
        return event == EPH_EVENT_RISE ? pass->rise : event == EPH_EVENT_SET ? pass->set : pass->culmination;
    }
    // For fixed objects this place serves the whole day. For bodies AltitudeAt recomputes it at
    // each sample, while the transit search keeps the place of the chart time.
    auto place = PlaceOf(obj);
    if (!place) return std::nullopt;
    // Search the local day in 20-minute steps and refine each crossing by halving.
    day.hour = 0;
    const double start = GetJd(&day);
    const double h0 = belowDeg ? -*belowDeg : kStandardHorizon;
    // A signed function whose zero is the event: height above the wanted horizon, or the hour
    // angle for a transit.
    auto f = [&](double t) {
        if (event != EPH_EVENT_TRANSIT) return AltitudeAt(obj, *place, t) - h0;
        tagOBS site = m_site;
        tagATIME rec{};
        SetATimeJd(t, m_ctx.timezone, &site, &rec);
        tagAD in{place->ra * 15.0, place->dec}, out{};
        Coordinates(&rec, EPH_EQU_J2000, &in, EPH_EQU_APPARENT, &out);
        // Adding 540 before the remainder keeps it positive and centres the result on 0. Sidereal
        // time 10 and right ascension 350 give 200 - 180 = 20, which is 20 degrees past transit.
        double ha = std::fmod(rec.lstDeg - out.a + 540.0, 360.0) - 180.0;  // -180..180, rising through 0 at transit
        return ha;
    };
    constexpr int kSteps = 72;
    double t0 = start, f0 = f(t0);
    for (int i = 1; i <= kSteps; ++i) {
        // Counted from start rather than added up, so rounding does not accumulate and the last
        // step ends exactly one day later.
        const double t1 = start + double(i) / kSteps;
        const double f1 = f(t1);
        // Zero belongs to the upper side in both tests, so a crossing that falls exactly on a step
        // is counted once.
        const bool up = f0 < 0 && f1 >= 0, down = f0 >= 0 && f1 < 0;
        const bool wanted = event == EPH_EVENT_SET ? down : up;
        // Hour angle jumps from +180 to -180 away from transit: not a crossing.
        if (wanted && !(event == EPH_EVENT_TRANSIT && std::fabs(f1 - f0) > 180.0)) {
            double a = t0, b = t1, fa = f0;
            // Thirty halvings bring 20 minutes down to about a microsecond, finer than a Julian
            // date in a double can hold.
            for (int k = 0; k < 30; ++k) {
                const double m = 0.5 * (a + b), fm = f(m);
                // Keeps the half whose ends differ in sign, which works for rising and falling
                // crossings alike.
                if ((fa < 0) == (fm < 0)) a = m, fa = fm;
                else b = m;
            }
            return 0.5 * (a + b);
        }
        t0 = t1, f0 = f1;
    }
    return std::nullopt;
}

// An unknown word gives nullopt, a value that cannot be had gives an empty text, and "*" stands
// for something that does not occur, such as a rise on a day without one. Event words are tried
// first, then positions, then the words of each kind.
std::optional<std::string> ChartSky::Answer(const ChartObject& obj, std::string_view s) const
{
    int event = 0;
    std::optional<double> below;
    if (ParseEvent(s, event, below)) {
        auto jd = Event(obj, event, below);
        return jd ? Real(*jd) : std::string("*");
    }
    if (s.substr(0, 9) == "position.") {
        auto place = PlaceOf(obj);
        if (!place) return std::string();
        const std::string_view p = s.substr(9);
        auto in = [&](CoordSystem to, bool first) -> std::string {
            auto v = Convert(CoordSystem::J2000, place->ra, place->dec, to);
            return v ? Real(first ? v->first : v->second) : std::string();
        };
        if (p == "ra" || p == "rightascension") return Real(place->ra);
        if (p == "dec" || p == "declination") return Real(place->dec);
        if (p == "equatorialb1950.ra") return in(CoordSystem::B1950, true);
        if (p == "equatorialb1950.dec") return in(CoordSystem::B1950, false);
        if (p == "equatorialdateapp.ra") return in(CoordSystem::ApparentOfDate, true);
        if (p == "equatorialdateapp.dec") return in(CoordSystem::ApparentOfDate, false);
        if (p == "eqt_date.ra") return in(CoordSystem::MeanOfDate, true);
        if (p == "eqt_date.dec") return in(CoordSystem::MeanOfDate, false);
        if (p == "ecliptical.lambda" || p == "lambda") return in(CoordSystem::Ecliptic, true);
        if (p == "ecliptical.beta" || p == "beta") return in(CoordSystem::Ecliptic, false);
        if (p == "galactical.longitude" || p == "longitude") return in(CoordSystem::Galactic, true);
        if (p == "galactical.latitude" || p == "latitude") return in(CoordSystem::Galactic, false);
        if (p == "azimuth" || p == "altitude") {
            // Bodies: from their apparent place of date (the Moon's as seen from the site).
            tagAD equ{place->ra * 15.0, place->dec}, hrz{};
            int from = EPH_EQU_J2000;
            if (auto app = HasEphemeris(obj) ? ApparentOf(obj, m_ctx.jdUt) : std::nullopt)
                equ = {app->first, app->second}, from = EPH_EQU_APPARENT;
            if (!Coordinates(&m_rec, from, &equ, EPH_HORIZONTAL, &hrz)) return std::string();
            // A full circle is written as 0, as in Convert.
            if (p == "azimuth") return Real(hrz.a >= 360.0 ? 0.0 : hrz.a);
            return Real(m_ctx.refraction ? hrz.b + Refraction(hrz.b) : hrz.b);
        }
        if (p == "constellation") {
            // The IAU boundaries are lines of the B1875 equinox: the place is precessed there first (the
            // boundary test takes B1875 places; a J2000 place lands in the wrong constellation near a line).
            ln_equ_posn b1875{};
            PrecessPlace(place->ra * 15.0, place->dec, JD2000, kB1875Jd, &b1875.ra, &b1875.dec);
            const char* name = ln_get_constellation(&b1875);
            return name ? std::string(name) : std::string();
        }
        return std::nullopt;
    }
    if ((obj.kind == ObjectKind::Star || obj.kind == ObjectKind::ExtensionStar) &&
        (s == "constellation.abbreviation" || s == "constellation.name")) {
        // The constellation of its designation, else the one its place lies in.
        const std::uint8_t designated =
            obj.kind == ObjectKind::Star ? CurrentCatalogs()->stars[size_t(obj.index - 1)].constellation : 255;
        // A stored constellation counts from 0, while ConstellationByAbbreviation below counts
        // from 1. The value 255 fails this test and leads to the search by place.
        if (designated < 88) {
            const ConstellationName& c = Constellations()[designated];
            return std::string(s == "constellation.abbreviation" ? c.abbreviation : c.japanese);
        }
        auto abbr = Answer(obj, "position.constellation");
        if (!abbr || abbr->empty() || s == "constellation.abbreviation") return abbr;
        const int n = ConstellationByAbbreviation(*abbr);
        return n > 0 ? std::string(Constellations()[size_t(n - 1)].japanese) : std::string();
    }
    // The libnova functions below take dynamical time, not the UT of the chart.
    const double jde = m_rec.jdTt;
    switch (obj.kind) {
    case ObjectKind::Sun: {
        tagSUN sun{};
        CalcSun(&m_rec, &sun);
        if (s == "topocentricdistance") return Real(sun.r);
        if (s == "magnitude") return std::string("-26.74");
        if (s == "dm") return Real(2.0 * ln_get_solar_sdiam(jde) / 3600.0);  // degrees, as the Moon's
        if (s == "eclipsmagnitude") return Real(SolarEclipseMagnitude(m_rec, m_site));
        return std::nullopt;
    }
    case ObjectKind::Moon:
        if (s == "age") return Real(GetMoonAge(m_ctx.jdUt, nullptr, nullptr));
        // libnova gives semidiameters in arc seconds: 900 becomes a diameter of 0.5 degrees.
        if (s == "dm") return Real(2.0 * ln_get_lunar_sdiam(jde) / 3600.0);
        if (s == "physicaltable.k") return Real(ln_get_lunar_disk(jde));
        if (s == "geocentricdistance") return Real(ln_get_lunar_earth_dist(jde));
        if (s == "topocentricdistance") {
            tagSUN sun{};
            tagMOON moon{};
            CalcSun(&m_rec, &sun);
            CalcMoon(&m_rec, &moon, &sun);
            // In kilometres, whereas the Sun's answer to the same word is in AU.
            return Real(FromSite(moon.ra, moon.dec, moon.r, m_rec, m_site).distanceKm);
        }
        if (s == "eclipsmagnitude") return Real(LunarEclipseMagnitude(m_rec));
        return std::nullopt;
    case ObjectKind::Planet: {
        const PlanetFns& fn = kPlanetFns[size_t(obj.index)];
        if (!fn.magnitude) {
            // The Earth answers only in the solar-system views, and there only its distance from the Sun.
            if (!m_ctx.spaceView || s != "heliocentricdistance") return std::string();
            tagSUN sun{};
            CalcSun(&m_rec, &sun);
            return Real(sun.r);
        }
        if (s == "magnitude") return Real(fn.magnitude(jde));
        // Left in arc seconds, unlike the diameters of the Sun and Moon.
        if (s == "dm") return Real(2.0 * fn.sdiam(jde));
        if (s == "physicaltable.k") return Real(fn.disk(jde));
        if (s == "topocentricdistance") return Real(fn.earthDist(jde));
        if (s == "heliocentricdistance") return Real(fn.solarDist(jde));
        return std::nullopt;
    }
    case ObjectKind::Comet:
    case ObjectKind::MinorPlanet: return ElementAnswer(obj, s);
    case ObjectKind::PlanetMoon: {
        auto moon = PlanetMoonPlace(obj.index, jde);
        if (!moon) return std::string();
        if (s == "magnitude") return Real(std::round(moon->magnitude * 100.0) / 100.0);
        if (s == "planetocentricdistance") return Real(std::round(moon->distanceKm));
        return std::nullopt;
    }
    case ObjectKind::Satellite:
        if (s == "magnitude") return std::string();  // element sets carry no brightness
        return std::nullopt;
    default: return std::nullopt;
    }
}

// Indexes count from 1. The pointer leads into the set held by the chart state, so it must not
// outlive that set.
const Satellite* ChartSky::SatelliteOf(const ChartObject& obj) const
{
    if (!m_state || !m_state->satellites || obj.index < 1 || size_t(obj.index) > m_state->satellites->satellites.size())
        return nullptr;
    return &m_state->satellites->satellites[size_t(obj.index) - 1];
}

// Filled by position, so the order must stay that of ObserverSite: latitude, longitude, height in
// metres.
ObserverSite SiteOf(const tagOBS& site) { return {site.latitude, site.longitude, site.altitude}; }

const ElementRecord* ChartSky::ElementsOf(const ChartObject& obj, double jdUt) const
{
    if (!m_state) return nullptr;
    // List 0 holds the comets, list 1 the minor planets. An object may have several element sets;
    // ChooseElementSet picks one for jdUt, so the record can differ from one moment to another.
    const DataListState& list = m_state->lists[obj.kind == ObjectKind::Comet ? 0 : 1];
    if (!list.elements || obj.index < 1 || size_t(obj.index) > list.elements->objects.size()) return nullptr;
    const ElementRecord& r = ChooseElementSet(*list.elements, list.elements->objects[size_t(obj.index) - 1], jdUt);
    // An unusable record counts as none: the body then has no place, and its queries give an empty
    // text.
    return r.usable ? &r : nullptr;
}

std::optional<std::string> ChartSky::ElementAnswer(const ChartObject& obj, std::string_view s) const
{
    const ElementRecord* r = ElementsOf(obj, m_ctx.jdUt);
    if (!r) return std::string();
    const bool closed = r->e < 1.0;
    // Only an ellipse has a semimajor axis and a period here; e = 1 would divide by zero. With q
    // 0.5 and e 0.75, a is 2 AU and the period 2 to the power 1.5, about 2.83 years.
    const double a = closed ? r->q / (1.0 - r->e) : 0.0;
    if (s == "eccentricity") return Real(r->e);
    if (s == "periheliondistance") return Real(r->q);
    if (s == "semimajoraxis") return closed ? Real(a) : std::string("*");
    if (s == "revolutionperiod") return closed ? Real(std::pow(a, 1.5)) : std::string("*");
    if (s == "timeofperihelionpassage") return Real(r->perihelionJd);
    // No site is passed, unlike in ComputeApparent.
    const OrbitPlace o = OrbitAt(*r, m_rec.jdTt);
    if (s == "topocentricdistance") return Real(o.earth);
    if (s == "heliocentricdistance") return Real(o.sun);
    if (s == "magnitude") {
        // Guards the logarithms below against a zero or negative distance.
        if (o.earth <= 0 || o.sun <= 0) return std::string("*");
        // For comets k is the factor of the solar distance term; for minor planets the same field
        // is the slope G. With h 5, k 10, 1 AU from the Earth and 10 AU from the Sun the result is
        // 15.
        if (obj.kind == ObjectKind::Comet) return Real(r->h + 5.0 * std::log10(o.earth) + r->k * std::log10(o.sun));
        // Minor planets: the H-G system with the phase angle at the body.
        const double cosPhase = (o.sun * o.sun + o.earth * o.earth - SunDistance() * SunDistance()) / (2.0 * o.sun * o.earth);
        // Rounding can push the cosine just past 1 when the three bodies are nearly in line, and
        // acos would then return NaN.
        const double phase = std::acos(std::max(-1.0, std::min(1.0, cosPhase)));
        const double phi1 = std::exp(-3.33 * std::pow(std::tan(phase / 2.0), 0.63));
        const double phi2 = std::exp(-1.87 * std::pow(std::tan(phase / 2.0), 1.22));
        // At phase 0 both functions are 1 and the last term vanishes. With h 10, 2 AU from the Sun
        // and 1 AU from the Earth, that leaves 10 + 5 log 2, about 11.5.
        return Real(r->h + 5.0 * std::log10(o.sun * o.earth) - 2.5 * std::log10((1.0 - r->k) * phi1 + r->k * phi2));
    }
    return std::nullopt;
}

double ChartSky::SunDistance() const
{
    tagSUN sun{};
    CalcSun(&m_rec, &sun);
    return sun.r;
}

// The moment of sunrise or sunset on the local day, moved by offset. With byMinute the offset is
// in minutes after the event; otherwise it is the Sun's altitude in degrees at the wanted moment.
std::optional<double> ChartSky::LockTime(bool rise, bool byMinute, double offset) const
{
    ChartObject sun;
    sun.kind = ObjectKind::Sun;
    const int event = rise ? EPH_EVENT_RISE : EPH_EVENT_SET;
    if (byMinute) {
        auto jd = Event(sun, event, std::nullopt);
        if (!jd) return std::nullopt;
        // A day has 1440 minutes, so 30 adds about 0.0208 day.
        return *jd + offset / 1440.0;
    }
    // Event takes a depression and negates it, so the sign is changed here first: an offset of -6
    // is passed as 6 and searched as altitude -6.
    return Event(sun, event, -offset);
}

}  // namespace chart

// The chart zoomed in, pointed near a pole and drawn in every projection, held to places worked out here
// from first principles: the projections' formulas, and a J2000 -> horizontal chain of its own (precession,
// the leading terms of nutation, aberration from the Earth's velocity, sidereal time), good to about an
// arcsecond. Nothing here asks the engine how it converts.
#include "ChartCatalogs.h"
#include "ChartEngine.h"
#include "ChartRenderer.h"
#include "ChartSnapshot.h"
#include "ChartWidget.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace chart;

namespace {

constexpr double kD = M_PI / 180.0;

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double k, V3 a) { return {k * a.x, k * a.y, k * a.z}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Unit(V3 a) { return (1.0 / std::sqrt(Dot(a, a))) * a; }
V3 Dir(double lonDeg, double latDeg)
{
    return {std::cos(latDeg * kD) * std::cos(lonDeg * kD), std::cos(latDeg * kD) * std::sin(lonDeg * kD), std::sin(latDeg * kD)};
}
double LonOf(V3 v) { return std::fmod(std::atan2(v.y, v.x) / kD + 360.0, 360.0); }
double LatOf(V3 v) { return std::atan2(v.z, std::hypot(v.x, v.y)) / kD; }
// Turns about the x and z axes (the frame turns by a, so a place's coordinates turn by -a).
V3 TurnX(V3 v, double a) { return {v.x, std::cos(a) * v.y + std::sin(a) * v.z, -std::sin(a) * v.y + std::cos(a) * v.z}; }
V3 TurnZ(V3 v, double a) { return {std::cos(a) * v.x + std::sin(a) * v.y, -std::sin(a) * v.x + std::cos(a) * v.y, v.z}; }
double Degrees(V3 a, V3 b) { return std::acos(std::clamp(Dot(Unit(a), Unit(b)), -1.0, 1.0)) / kD; }

// ---- the sky, J2000 to the horizon

constexpr double kDeltaT = 69.2 / 86400.0;  // days, for the 2020s

double Centuries(double jdTt) { return (jdTt - 2451545.0) / 36525.0; }

// The mean place of date of a J2000 direction: the three precession angles of the 1976 theory.
V3 MeanOfDate(V3 p, double jdTt)
{
    const double t = Centuries(jdTt), as = kD / 3600.0;
    const double zeta = (2306.2181 * t + 0.30188 * t * t + 0.017998 * t * t * t) * as;
    const double z = (2306.2181 * t + 1.09468 * t * t + 0.018203 * t * t * t) * as;
    const double theta = (2004.3109 * t - 0.42665 * t * t - 0.041833 * t * t * t) * as;
    // Turn by zeta about the pole, tilt by theta towards the equinox, turn by z.
    V3 a = TurnZ(p, -zeta);
    a = {std::cos(theta) * a.x - std::sin(theta) * a.z, a.y, std::sin(theta) * a.x + std::cos(theta) * a.z};
    return TurnZ(a, -z);
}

struct Nutation {
    double dPsi, dEps, meanEps;  // radians
};
Nutation NutationAt(double jdTt)
{
    const double t = Centuries(jdTt);
    const double om = (125.04452 - 1934.136261 * t) * kD, l = (280.4665 + 36000.7698 * t) * kD;
    const double lm = (218.3165 + 481267.8813 * t) * kD, as = kD / 3600.0;
    return {(-17.20 * std::sin(om) - 1.32 * std::sin(2 * l) - 0.23 * std::sin(2 * lm) + 0.21 * std::sin(2 * om)) * as,
            (9.20 * std::cos(om) + 0.57 * std::cos(2 * l) + 0.10 * std::cos(2 * lm) - 0.09 * std::cos(2 * om)) * as,
            (23.439291111 - 0.0130041667 * t - 1.64e-7 * t * t + 5.036e-7 * t * t * t) * kD};
}

// The Sun from the Earth in the ecliptic of date (AU), from its mean elements and the equation of centre.
V3 SunFromEarth(double jdTt)
{
    const double t = Centuries(jdTt);
    const double l0 = 280.46646 + 36000.76983 * t + 0.0003032 * t * t;
    const double m = (357.52911 + 35999.05029 * t - 0.0001537 * t * t) * kD;
    const double c = (1.914602 - 0.004817 * t) * std::sin(m) + (0.019993 - 0.000101 * t) * std::sin(2 * m) +
                     0.000289 * std::sin(3 * m);
    const double e = 0.016708634 - 0.000042037 * t;
    const double r = 1.000001018 * (1 - e * e) / (1 + e * std::cos(m + c * kD));
    return r * Dir(l0 + c, 0.0);
}

// The apparent place of date: nutation, then the Earth's velocity (in units of the speed of light) added.
V3 Apparent(V3 mean, double jdTt)
{
    const Nutation n = NutationAt(jdTt);
    const double trueEps = n.meanEps + n.dEps;
    V3 ecl = TurnZ(TurnX(mean, n.meanEps), -n.dPsi);
    const V3 nutated = TurnX(ecl, -trueEps);
    const V3 velocity = -1.0 * (SunFromEarth(jdTt + 0.01) - SunFromEarth(jdTt - 0.01));  // AU per 0.02 day
    const V3 v = TurnX((1.0 / (0.02 * 173.1446327)) * velocity, -trueEps);
    return Unit(nutated + v);
}

// Azimuth (from the south through the west) and altitude, degrees, of an apparent place of date.
std::pair<double, double> HorizontalOf(V3 apparent, double jdUt, double siteLon, double siteLat)
{
    const double jdTt = jdUt + kDeltaT, t = Centuries(jdTt), d = jdUt - 2451545.0;
    const Nutation n = NutationAt(jdTt);
    const double gmst = 280.46061837 + 360.98564736629 * d + 0.000387933 * t * t - t * t * t / 38710000.0;
    const double last = (gmst + n.dPsi / kD * std::cos(n.meanEps + n.dEps) + siteLon) * kD;
    const V3 hour = TurnZ(apparent, last);  // x towards the meridian, y towards the west (hour angle 90)
    const double lat = siteLat * kD;
    const V3 h{std::sin(lat) * hour.x - std::cos(lat) * hour.z, -hour.y, std::cos(lat) * hour.x + std::sin(lat) * hour.z};
    return {LonOf(h), LatOf(h)};
}

std::pair<double, double> HorizontalOfJ2000(double raDeg, double decDeg, double jdUt, double siteLon, double siteLat)
{
    const double jdTt = jdUt + kDeltaT;
    return HorizontalOf(Apparent(MeanOfDate(Dir(raDeg, decDeg), jdTt), jdTt), jdUt, siteLon, siteLat);
}

// ---- the pictures

// The chart's azimuthal pictures around a centre: distance rho from it to radius(rho) pixels, the bearing
// from the way to the system's north pole, longitude growing to the right or to the left.
struct Picture {
    enum Kind { Equidistant, Tangent, Globe } kind = Equidistant;
    double lon0 = 0, lat0 = 0;
    double scale = 1;  // Equidistant: pixels per degree; Tangent and Globe: pixels per radian of tan / sin
    int w = 0, h = 0;
    bool lonRight = false, flipV = false;

    V3 North() const { return {-std::sin(lat0 * kD) * std::cos(lon0 * kD), -std::sin(lat0 * kD) * std::sin(lon0 * kD), std::cos(lat0 * kD)}; }
    V3 East() const { return {-std::sin(lon0 * kD), std::cos(lon0 * kD), 0.0}; }
    std::pair<double, double> To(double lon, double lat) const
    {
        const V3 p = Dir(lon, lat), c = Dir(lon0, lat0);
        const double rho = std::acos(std::clamp(Dot(p, c), -1.0, 1.0));
        const double bearing = std::atan2(Dot(p, East()), Dot(p, North()));
        const double r = kind == Equidistant ? rho / kD * scale : kind == Tangent ? scale * std::tan(rho) : scale * std::sin(rho);
        double sx = r * std::sin(bearing), sy = r * std::cos(bearing);
        if (!lonRight) sx = -sx;
        if (flipV) sy = -sy;
        return {w / 2.0 + sx, h / 2.0 - sy};
    }
    // The view-system direction drawn at (x, y); none off a globe.
    std::optional<V3> From(double x, double y) const
    {
        double sx = x - w / 2.0, sy = h / 2.0 - y;
        if (!lonRight) sx = -sx;
        if (flipV) sy = -sy;
        const double r = std::hypot(sx, sy);
        double rho = r / scale * kD;
        if (kind == Tangent) rho = std::atan(r / scale);
        if (kind == Globe) {
            if (r > scale) return std::nullopt;
            rho = std::asin(r / scale);
        }
        const double bearing = std::atan2(sx, sy);
        return std::cos(rho) * Dir(lon0, lat0) + std::sin(rho) * (std::cos(bearing) * North() + std::sin(bearing) * East());
    }
};

RenderSnapshot Snapshot(ChartEngine& engine, int w, int h)
{
    return engine.WithLock([&](ChartExecutor& e) { return BuildSnapshot(e, w, h); });
}

// Points every half pixel along the strokes of one colour, those on the chart only.
std::vector<std::pair<double, double>> Trace(const RenderSnapshot& snap, ChartColor color)
{
    std::vector<std::pair<double, double>> out;
    for (const RenderLine& line : snap.lines) {
        if (line.color.r != color.r || line.color.g != color.g || line.color.b != color.b) continue;
        for (size_t i = 1; i < line.points.size(); ++i) {
            const ScreenPoint a = line.points[i - 1], b = line.points[i];
            const int n = std::max(1, int(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / 0.5)));
            for (int k = 0; k < n; ++k) {
                const double x = a.x + (b.x - a.x) * k / n, y = a.y + (b.y - a.y) * k / n;
                if (x >= 0 && y >= 0 && x <= snap.width && y <= snap.height) out.push_back({x, y});
            }
        }
    }
    return out;
}

}  // namespace

// A figure's line, the horizontal grid and meridian, and the equatorial grid stay drawn however far the
// chart is zoomed in, where the independent pictures put them: every drawn point lies on its line, and each
// line is drawn across as much of the chart as it crosses. Before, a stroke longer than half the chart was
// taken for a wrap round the sky and left out.
TEST(ChartCloseUp, LinesStayDrawnAndInPlaceWhenZoomedIn)
{
    // The figure of the Eridanus stars nu and omicron-1 (J2000), seven degrees apart.
    const double nu[2] = {69.079750, -3.352472}, omicron[2] = {62.966417, -6.837583};
    auto catalogs = std::make_shared<SkyCatalogs>(*BuiltInCatalogs());
    catalogs->figures = {{0, true, float(nu[0]), float(nu[1])}, {0, false, float(omicron[0]), float(omicron[1])}};
    SetCurrentCatalogs(catalogs);
    ChartEngine engine;
    // The mean equator of the first moment of 2000 is the J2000 one.
    engine.Doit("Time.JD = 2451545; View.Mode = Mode(EQT); Constellation.Line.Visible = TRUE;"
                "Constellation.Line.Color = RGB(1,2,3); View.Center = EQT_DATE(4.40154, -5.095)");
    constexpr int kW = 600, kH = 400;
    for (double angle : {20.0, 10.0, 5.0, 2.0}) {
        engine.Doit("View.Angle = " + std::to_string(angle));
        const RenderSnapshot snap = Snapshot(engine, kW, kH);
        const Picture pic{Picture::Equidistant, 66.0231, -5.095, kW / angle, kW, kH, false, false};
        const auto [ax, ay] = pic.To(nu[0], nu[1]);
        const auto [bx, by] = pic.To(omicron[0], omicron[1]);
        // The chord between the two stars, as much of it as lies on the chart.
        double expected = 0;
        const int steps = 20000;
        for (int k = 0; k < steps; ++k) {
            const double x = ax + (bx - ax) * (k + 0.5) / steps, y = ay + (by - ay) * (k + 0.5) / steps;
            if (x >= 0 && y >= 0 && x <= kW && y <= kH) expected += std::hypot(bx - ax, by - ay) / steps;
        }
        const auto drawn = Trace(snap, {1, 2, 3});
        const double length = std::hypot(bx - ax, by - ay);
        for (const auto& [x, y] : drawn) {
            const double off = std::fabs((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / length;
            ASSERT_LT(off, 1.0) << angle << " deg: (" << x << ", " << y << ") off the line";
        }
        EXPECT_GT(expected, 100.0) << angle;
        EXPECT_NEAR(drawn.size() * 0.5, expected, 3.0) << angle << " deg: the line is drawn across the chart";
    }
    SetCurrentCatalogs(nullptr);

    // The grids in the view's own system and the meridian: every drawn point within a pixel of one of the
    // lines, and each line crossing the chart drawn along all of it.
    struct Grid {
        const char* setup;
        double lon0, lat0;
        bool lonRight;
        double lonStep, latStep;  // the grid's lines; 0: the meridian only (longitude 0 and 180)
    } grids[] = {
        {"View.Mode = Mode(HRZ); View.Center = Hrz(0.2, 49.8); CoordinatesLine.AltAzimuthGrid.Visible = TRUE;"
         "CoordinatesLine.AltAzimuthGrid.Color = RGB(4,5,6)",
         0.2, 49.8, true, 10, 10},
        {"View.Mode = Mode(HRZ); View.Center = Hrz(179.7, 60.2); CoordinatesLine.Meridian.Visible = TRUE;"
         "CoordinatesLine.Meridian.Color = RGB(4,5,6)",
         179.7, 60.2, true, 180, 0},
        {"View.Mode = Mode(EQT); View.Center = EQT_DATE(1.01, 30.2); CoordinatesLine.EquatorialDateGrid.Visible = TRUE;"
         "CoordinatesLine.EquatorialDateGrid.Color = RGB(4,5,6)",
         15.15, 30.2, false, 15, 10},
    };
    for (const Grid& g : grids) {
        ChartEngine chart;
        chart.Doit(std::string("Time = UT(2024,3,1,12,0,0); Star.Visible = FALSE; Constellation.Line.Visible = FALSE;"
                               "Milkyway.Visible = FALSE; ") + g.setup);
        for (double angle : {5.0, 2.0, 1.0}) {
            chart.Doit("View.Angle = " + std::to_string(angle));
            const RenderSnapshot snap = Snapshot(chart, 1000, 750);
            const Picture pic{Picture::Equidistant, g.lon0, g.lat0, 1000 / angle, 1000, 750, g.lonRight, false};
            // Pixels from a line of the grid: meridians are great circles, parallels run at their latitude.
            auto offMeridians = [&](V3 p) {
                const double lon = LonOf(p), lat = LatOf(p);
                const double nearest = std::round(lon / g.lonStep) * g.lonStep;
                return std::asin(std::fabs(std::sin((lon - nearest) * kD)) * std::cos(lat * kD)) / kD * pic.scale;
            };
            auto offParallels = [&](V3 p) {
                if (g.latStep == 0) return 1e9;
                const double lat = LatOf(p);
                return std::fabs(lat - std::round(lat / g.latStep) * g.latStep) * pic.scale;
            };
            double nearMeridian = 0, nearParallel = 0;
            for (const auto& [x, y] : Trace(snap, {4, 5, 6})) {
                const V3 p = *pic.From(x, y);
                const double m = offMeridians(p), q = offParallels(p);
                ASSERT_LT(std::min(m, q), 1.0) << g.setup << " at " << angle << " deg: (" << x << ", " << y << ")";
                (m < q ? nearMeridian : nearParallel) += 0.5;
            }
            // The lengths the lines should have on the chart, from their pictures.
            double meridianLength = 0, parallelLength = 0;
            const double reach = angle * 1.2;
            auto measure = [&](double lon0, double lat0, double dLon, double dLat, double& sum) {
                const int n = 40000;
                auto at = [&](int k) { return pic.To(lon0 + dLon * (k - n / 2) / n, lat0 + dLat * (k - n / 2) / n); };
                for (int k = 0; k < n; ++k) {
                    const auto [x0, y0] = at(k);
                    const auto [x1, y1] = at(k + 1);
                    const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
                    if (mx >= 0 && my >= 0 && mx <= 1000 && my <= 750) sum += std::hypot(x1 - x0, y1 - y0);
                }
            };
            const double across = reach / std::cos(g.lat0 * kD);
            for (double lon = std::ceil((g.lon0 - across) / g.lonStep) * g.lonStep; lon <= g.lon0 + across; lon += g.lonStep)
                measure(lon, g.lat0, 0, 2 * reach, meridianLength);
            if (g.latStep > 0)
                for (double lat = std::ceil((g.lat0 - reach) / g.latStep) * g.latStep; lat <= g.lat0 + reach; lat += g.latStep)
                    measure(g.lon0, lat, 2 * across, 0, parallelLength);
            EXPECT_GT(meridianLength, 700.0) << g.setup << " at " << angle;
            EXPECT_NEAR(nearMeridian, meridianLength, 0.01 * meridianLength + 3) << g.setup << " at " << angle;
            EXPECT_NEAR(nearParallel, parallelLength, 0.01 * parallelLength + 3) << g.setup << " at " << angle;
        }
    }
}

// Places near a celestial pole convert both ways as the sky has them: a horizontal place given to the
// engine comes back from its J2000 reply within three arcseconds (the pole for polar alignment, the north
// and south points at sites on the equator, the zenith at the geographic poles). Drawn, a marker near the
// pole stands where it should on a chart centred there, and the meridian passes the poles where it does.
TEST(ChartCloseUp, PlacesNearACelestialPoleAreWhereTheSkyHasThem)
{
    ChartEngine engine;
    engine.Doit("Time = UT(2024,11,5,13,0,0); View.AtmosphericRefraction = FALSE; Star.Visible = FALSE");
    const double jd = std::stod(engine.Doit("? Time.JD"));
    const struct {
        double lon, lat;  // the site
        double az, alt;   // a place in its sky
    } places[] = {
        {139.7, 35.6581, 180, 35.6581}, {139.7, 35.6581, 180, 35.5081}, {139.7, 35.6581, 180, 35.7581},
        {139.7, 35.6581, 179.9, 35.60}, {139.7, 35.6581, 180.15, 35.70},  {139.7, 35.6581, 0, -35.6581},
        {10.0, 0.05, 180, 0},           {10.0, 0.05, 0, 0},               {10.0, -0.08, 0, 0},
        {10.0, -0.08, 180, 0},          {-70.0, 90.0, 30, 89.99},         {-70.0, 90.0, 250, 89.9},
        {60.0, -90.0, 30, 89.99},       {60.0, -90.0, 120, 89.95},
    };
    for (const auto& c : places) {
        char setup[160], query[160];
        std::snprintf(setup, sizeof setup, "Location = location(%f, %f, 0)", c.lon, c.lat);
        engine.Doit(setup);
        std::snprintf(query, sizeof query, "? Hrz(%f, %f).Position.RA; ? Hrz(%f, %f).Position.Dec", c.az, c.alt, c.az, c.alt);
        const std::string reply = engine.Doit(query);
        const size_t semi = reply.find(';');
        ASSERT_NE(semi, std::string::npos) << reply;
        const double ra = std::stod(reply.substr(0, semi)) * 15.0, dec = std::stod(reply.substr(semi + 1));
        EXPECT_LE(std::fabs(dec), 90.0) << setup << " " << query;
        const auto [az, alt] = HorizontalOfJ2000(ra, dec, jd, c.lon, c.lat);
        EXPECT_LT(Degrees(Dir(az, alt), Dir(c.az, c.alt)) * 3600.0, 3.0)
            << setup << ", " << query << " -> " << reply << " -> (" << az << ", " << alt << ")";
    }

    // A chart centred on a place near the pole, a degree wide, and the telescope marker on a J2000 place
    // near it: polar alignment at Tokyo, the north point on the equator, the zenith at the north pole.
    const struct {
        double lon, lat, az, alt;
        const char* marker;
        double ra, dec;  // the marker's place, hours and degrees
    } views[] = {
        {139.7, 35.6581, 180, 35.6581, "EQT(6, 89.9)", 6, 89.9},
        {10.0, 0.05, 180, 0, "EQT(20, 89.8)", 20, 89.8},
        {-70.0, 90.0, 30, 89.99, "EQT(13, 89.95)", 13, 89.95},
    };
    for (const auto& v : views) {
        char setup[300];
        std::snprintf(setup, sizeof setup,
                      "Location = location(%f, %f, 0); View.Mode = Mode(HRZ); View.Center = Hrz(%f, %f); View.Angle = 1;"
                      "TelescopePos.Visible = TRUE; TelescopePos = %s",
                      v.lon, v.lat, v.az, v.alt, v.marker);
        engine.Doit(setup);
        const RenderSnapshot snap = Snapshot(engine, 1000, 750);
        const RenderMark* marker = nullptr;
        for (const RenderMark& m : snap.marks)
            if (m.shape == RenderMark::Crosshair) marker = &m;
        ASSERT_NE(marker, nullptr) << setup;
        const auto [az, alt] = HorizontalOfJ2000(v.ra * 15.0, v.dec, jd, v.lon, v.lat);
        const Picture pic{Picture::Equidistant, v.az, v.alt, 1000.0, 1000, 750, true, false};
        const auto [x, y] = pic.To(az, alt);
        EXPECT_LT(std::hypot(marker->at.x - x, marker->at.y - y), 1.5)
            << setup << ": drawn at (" << marker->at.x << ", " << marker->at.y << "), due at (" << x << ", " << y << ")";
    }

    // The meridian on an equatorial chart 60 degrees wide on 1000 pixels centred on, or beside, a pole.
    engine.Doit("Location = location(139.7, 35.6581, 0); View.Mode = Mode(EQT); View.Angle = 60; TelescopePos.Visible = FALSE;"
                "CoordinatesLine.Meridian.Visible = TRUE; CoordinatesLine.Meridian.Color = RGB(7,8,9)");
    for (const auto& [ra, dec] : {std::pair{2.0, 89.99}, {2.0, -90.0}, {14.0, 89.5}, {7.0, -89.9}}) {
        engine.Doit("View.Center = EQT_DATE(" + std::to_string(ra) + ", " + std::to_string(dec) + ")");
        const RenderSnapshot snap = Snapshot(engine, 1000, 750);
        const Picture pic{Picture::Equidistant, ra * 15.0, dec, 1000.0 / 60.0, 1000, 750, false, false};
        const auto drawn = Trace(snap, {7, 8, 9});
        EXPECT_GT(drawn.size(), 1000u) << dec;
        double worst = 0;
        for (const auto& [x, y] : drawn) {
            const V3 mean = *pic.From(x, y);
            const auto [az, alt] = HorizontalOf(Apparent(mean, jd + kDeltaT), jd, 139.7, 35.6581);
            // The meridian is the great circle through the south and north points and the zenith.
            worst = std::max(worst, std::asin(std::fabs(std::sin(az * kD)) * std::cos(alt * kD)) / kD * pic.scale);
        }
        EXPECT_LT(worst, 1.0) << "centre at dec " << dec << ": the meridian drawn up to " << worst << " px off";
    }
}

// In the horizontal coordinates every projection draws the ground below the horizon and the sky above it:
// each pixel is classed by the altitude the independent picture gives it (pixels within two of the horizon
// or a globe's rim are not judged).
TEST(ChartCloseUp, EveryHorizontalProjectionDrawsTheGroundBelowTheHorizon)
{
    ChartEngine engine;
    engine.Doit("Time = UT(2024,3,1,12,0,0); Skylight.Visible = FALSE; View.Mode = Mode(HRZ)");
    constexpr int kW = 480, kH = 360;
    const QColor sky(0, 0, 0);
    const struct {
        const char* projection;
        double angle;
    } kinds[] = {{"Zenithal", 120}, {"Gnomonic", 100}, {"Planisphere", 180}, {"CelestialGlobe", 180},
                 {"HemisphereGlobe", 180}, {"Equirectangle", 360}, {"Aitof", 360}};
    for (const auto& k : kinds)
        for (const auto& [az, alt] : {std::pair{20.0, 30.0}, {200.0, -15.0}, {90.0, 70.0}, {300.0, 0.0}})
            for (bool flipV : {false, true}) {
                char setup[240];
                std::snprintf(setup, sizeof setup,
                              "View.Projection = %s; View.Coordinate = Horizon; View.Center = Hrz(%g, %g); View.Angle = %g;"
                              "View.Flip.Vertical = %s",
                              k.projection, az, alt, k.angle, flipV ? "TRUE" : "FALSE");
                engine.Doit(setup);
                const RenderSnapshot snap = Snapshot(engine, kW, kH);
                QImage image(kW, kH, QImage::Format_RGB32);
                QPainter painter(&image);
                PaintSnapshot(painter, snap);
                painter.end();
                const std::string p = k.projection;
                const double small = std::min(kW, kH);
                Picture pic;
                pic.w = kW, pic.h = kH, pic.lonRight = true, pic.flipV = flipV, pic.lon0 = az, pic.lat0 = alt;
                if (p == "Gnomonic") pic.kind = Picture::Tangent, pic.scale = kW / (2 * std::tan(k.angle / 2 * kD));
                else if (p == "Zenithal") pic.scale = kW / k.angle;
                else if (p == "Planisphere") pic.lat0 = 90, pic.scale = small * 0.96 / 180;
                else pic.kind = Picture::Globe, pic.scale = small * 0.96 / 2;  // the globe fills 96 % of the smaller side
                // +1 ground, -1 sky, 0 off the globe (sky colour too, but its rim is an edge).
                auto expected = [&](double x, double y) -> int {
                    if (p == "Equirectangle" || p == "Aitof") {
                        // Whole-sphere maps around the horizon: the ground is the lower half of the map.
                        const double sx = (x - kW / 2.0) / (kW / 2.0), sy = (kH / 2.0 - y) * (flipV ? -1 : 1) / (kW / 2.0);
                        const bool inside = p == "Aitof" ? sx * sx + 4 * sy * sy <= 1 : std::fabs(sy) <= 0.5;
                        return inside ? (sy < 0 ? 1 : -1) : 0;
                    }
                    const auto v = pic.From(x, y);
                    if (!v) return 0;
                    return LatOf(*v) < 0 ? 1 : -1;
                };
                int wrong = 0, judged = 0;
                for (int y = 2; y < kH - 2; y += 3)
                    for (int x = 2; x < kW - 2; x += 3) {
                        const int e = expected(x + 0.5, y + 0.5);
                        bool edge = false;
                        for (const auto& [dx, dy] : {std::pair{-2, 0}, {2, 0}, {0, -2}, {0, 2}})
                            edge = edge || expected(x + 0.5 + dx, y + 0.5 + dy) != e;
                        if (edge) continue;
                        const QColor c = image.pixelColor(x, y);
                        const bool isSky = c == sky;
                        // The ground's dark green veil over the black sky.
                        const bool isGround = std::abs(c.red() - 18) <= 2 && std::abs(c.green() - 25) <= 2 && std::abs(c.blue() - 18) <= 2;
                        if (!isSky && !isGround) continue;  // a line, a letter
                        ++judged;
                        if ((e > 0) != isGround) ++wrong;
                    }
                EXPECT_GT(judged, 5000) << setup;
                EXPECT_EQ(wrong, 0) << setup;
            }
}

// The solar-system view: the Earth drawn at its distance from the Sun, and a click on it answers that
// distance, as the Earth's orbit gives it.
TEST(ChartCloseUp, TheEarthClickedInTheSolarSystemViewTellsItsDistanceFromTheSun)
{
    ChartEngine engine;
    ChartWidget widget(engine);
    widget.resize(600, 400);
    widget.show();
    engine.Doit("Time = UT(2024,1,3,12,0,0); View.Projection = SolarSystem; View.Angle = 4; Show Velar");
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    const RenderSnapshot& snap = widget.LastFrame();
    const RenderMark* earth = nullptr;
    for (const RenderMark& m : snap.marks)
        if (m.reference == "Solar.Planet.Earth") earth = &m;
    ASSERT_NE(earth, nullptr);
    const QPointF at(earth->at.x, earth->at.y);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QApplication::sendEvent(&widget, &release);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const std::string clicked = engine.Doit("? ClickData.Object");
    ASSERT_EQ(clicked, "Solar.Planet.Earth");
    const std::string reply = engine.Doit("? " + clicked + ".HelioCentricDistance");
    ASSERT_FALSE(reply.empty());
    const double jd = std::stod(engine.Doit("? Time.JD"));
    const double r = std::sqrt(Dot(SunFromEarth(jd + kDeltaT), SunFromEarth(jd + kDeltaT)));
    EXPECT_NEAR(std::stod(reply), r, 2e-5);
    EXPECT_NEAR(std::hypot(earth->at.x - 300.0, earth->at.y - 200.0) / (600.0 / 4.0), r, 0.002);
    // Around the Earth's perihelion: under the mean distance.
    EXPECT_LT(r, 0.984);
    // Elsewhere the Earth is where the chart is seen from and answers nothing.
    engine.Doit("View.Projection = Zenithal");
    EXPECT_EQ(engine.Doit("? Solar.Planet.Earth.HelioCentricDistance"), "");
}

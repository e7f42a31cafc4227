// The engine's places against an independent reference made once with astropy (make_chart_reference.py,
// checked in as ChartReference.inc; nothing here runs astropy): 20 stars moved by their proper motion
// across 1900-2100 and the planets' apparent places. The Sun's and Moon's rise and set at three sites are
// checked against the calendar library's table in ChartSkyTest. The drawing check holds every drawn star,
// figure vertex, deep-sky mark and Milky Way vertex to the projection of the place the engine computes for
// it, in every view system and projection.
#include "ChartCatalogs.h"
#include "ChartChinese.h"
#include "ChartDefaultElements.h"
#include "ChartElements.h"
#include "ChartOrbits.h"
#include "ChartEngine.h"
#include "ChartSky.h"
#include "ChartSnapshot.h"
#include "ChartTestQueries.h"
#include "EphCalc.h"
#include "EphCalcReference.h"
#include "FwPaths.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace chart;

namespace {

#include "ChartReference.inc"

constexpr double kArcsec = 1.0 / 3600.0;

double ReplyNumber(ChartEngine& e, const std::string& query)
{
    const std::string r = e.Doit(query);
    EXPECT_FALSE(r.empty()) << query;
    return r.empty() ? NAN : std::stod(r);
}

}  // namespace

TEST(ChartReference, StarsMoveByTheirProperMotionAsTheReferenceSays)
{
    SetCurrentCatalogs(BuiltInCatalogs());
    ChartEngine engine;
    for (const StarMotionCase& c : kStarMotionCases) {
        engine.Doit("Time.JD = " + FormatReal(c.jd));
        const std::string star = "? Star.NoH" + std::to_string(c.hip) + ".Position.";
        const double ra = 15.0 * ReplyNumber(engine, star + "RA"), dec = ReplyNumber(engine, star + "Dec");
        // Replies carry 6 decimals of hours: 0.05 arcsec in right ascension.
        EXPECT_LT(Separation(ra, dec, c.ra, c.dec), 0.2 * kArcsec) << c.hip << " at " << c.jd;
    }
    SetCurrentCatalogs(nullptr);
}

TEST(ChartReference, PlanetsStandWhereTheReferenceSays)
{
    // The reference's built-in ephemeris is itself good to a few arcseconds for Mercury, Venus, Mars and
    // Neptune, but only to about a minute of arc for Jupiter, Saturn and Uranus (its published accuracy):
    // there the bound is the reference's, not the engine's.
    const std::map<std::string, double> tolerance = {{"Mercury", 3}, {"Venus", 3}, {"Mars", 6}, {"Neptune", 6},
                                                     {"Jupiter", 30}, {"Saturn", 40}, {"Uranus", 70}};
    ChartEngine engine;
    for (const PlanetCase& c : kPlanetCases) {
        engine.Doit("Time.JD = " + FormatReal(c.jd));
        const std::string planet = std::string("? Solar.Planet.") + c.name + ".position.EquatorialDateApp.";
        const double ra = 15.0 * ReplyNumber(engine, planet + "RA"), dec = ReplyNumber(engine, planet + "DEC");
        // These places are the Earth's centre's; the chart's are its site's, up to the parallax away.
        const double parallax = 8.794 / ReplyNumber(engine, std::string("? Solar.Planet.") + c.name + ".TopocentricDistance");
        EXPECT_LT(Separation(ra, dec, c.ra, c.dec), (tolerance.at(c.name) + parallax) * kArcsec) << c.name << " at " << c.jd;
    }
}

namespace {

// The computed place of a J2000 point on the present chart: the sky model's conversion to the view's
// system, then the projection. The drawing fits the conversion once per frame, which leaves the
// differential aberration (under half an arcminute); a point that close to a whole-sphere map's seam or
// to the low end of the refraction table may fall on either side, so the place is also taken nudged by
// 0.02 degrees each way.
struct ComputedPlaces {
    ChartSky sky;
    CoordSystem system;
    ChartProjection proj;

    std::vector<ScreenPoint> Of(double raDeg, double decDeg) const
    {
        std::vector<ScreenPoint> out;
        constexpr double kNudge = 0.02;
        const double cosDec = std::max(0.05, std::cos(decDeg * M_PI / 180.0));
        const double nudges[5][2] = {{0, 0}, {kNudge / cosDec, 0}, {-kNudge / cosDec, 0}, {0, kNudge}, {0, -kNudge}};
        for (const auto& n : nudges) {
            auto v = sky.Convert(CoordSystem::J2000, (raDeg + n[0]) / 15.0, std::clamp(decDeg + n[1], -90.0, 90.0), system);
            if (!v) continue;
            const bool hours = system == CoordSystem::MeanOfDate;
            if (auto p = proj.ToScreen(v->first * (hours ? 15.0 : 1.0), v->second)) out.push_back(*p);
        }
        return out;
    }
    bool Near(const ScreenPoint& drawn, double raDeg, double decDeg) const
    {
        for (const ScreenPoint& p : Of(raDeg, decDeg))
            if (std::hypot(p.x - drawn.x, p.y - drawn.y) <= 1.0) return true;
        return false;
    }
};

// Every vertex on the chart of the polylines `drawn` is, in drawing order, the computed place of a later
// point of `source` than the vertex before it (points not drawn are skipped). Vertices off the chart are
// not looked at: beyond a whole-sky map's rim the projection magnifies any difference without bound.
// Returns the number of vertices checked, or -1 after reporting the first one that is not.
int CheckPolylines(const RenderSnapshot& snap, const std::vector<const std::vector<ScreenPoint>*>& drawn,
                   const std::vector<SkyPolyPoint>& source, const ComputedPlaces& places, const std::string& what)
{
    size_t next = 0;
    int checked = 0;
    for (const auto* line : drawn)
        for (const ScreenPoint& v : *line) {
            if (v.x < 0 || v.y < 0 || v.x > snap.width || v.y > snap.height) continue;
            size_t j = next;
            while (j < source.size() && !places.Near(v, source[j].ra, source[j].dec)) ++j;
            if (j == source.size()) {
                ADD_FAILURE() << what << ": vertex drawn at (" << v.x << ", " << v.y
                              << ") is no computed place of the source points after " << next;
                return -1;
            }
            next = j + 1;
            ++checked;
        }
    return checked;
}

std::vector<const std::vector<ScreenPoint>*> LinesIn(const RenderSnapshot& snap, ChartColor color)
{
    std::vector<const std::vector<ScreenPoint>*> out;
    for (const RenderLine& line : snap.lines)
        if (line.color.r == color.r && line.color.g == color.g && line.color.b == color.b) out.push_back(&line.points);
    return out;
}

// The built-in data with a Milky Way of its own (the built-in minimum has none): the band's edges at
// galactic latitude +-8 degrees as the outline, and its 30-degree pieces as the image's areas.
std::shared_ptr<const SkyCatalogs> CatalogsWithMilkyWay()
{
    auto c = std::make_shared<SkyCatalogs>(*BuiltInCatalogs());
    auto j2000 = [](double l, double b) {
        // Galactic to J2000 equatorial: the north galactic pole and the longitude of the celestial pole.
        const double k = M_PI / 180.0, raP = 192.85948 * k, decP = 27.12825 * k, lNcp = 122.93192 * k;
        l *= k, b *= k;
        const double sd = std::sin(decP) * std::sin(b) + std::cos(decP) * std::cos(b) * std::cos(lNcp - l);
        const double y = std::cos(b) * std::sin(lNcp - l);
        const double x = std::cos(decP) * std::sin(b) - std::sin(decP) * std::cos(b) * std::cos(lNcp - l);
        const double ra = std::fmod(raP + std::atan2(y, x) + 4.0 * M_PI, 2.0 * M_PI);
        return SkyPolyPoint{0, false, float(ra / k), float(std::asin(sd) / k)};
    };
    for (double b : {-8.0, 8.0})
        for (double l = 0.0; l <= 360.0; l += 2.0) {
            SkyPolyPoint p = j2000(l, b);
            p.move = l == 0.0;
            c->milkyWay.push_back(p);
        }
    for (double l = 0.0; l < 360.0; l += 30.0) {
        for (double t = 0.0; t <= 30.0; t += 3.0) c->milkyWayAreas.push_back(j2000(l + t, -8.0));
        for (double t = 30.0; t >= 0.0; t -= 3.0) c->milkyWayAreas.push_back(j2000(l + t, 8.0));
        c->milkyWayAreas[c->milkyWayAreas.size() - 22].move = true;
    }
    return c;
}

}  // namespace

TEST(ChartReference, EveryDrawnSkyPointStandsAtItsComputedPlace)
{
    SetCurrentCatalogs(CatalogsWithMilkyWay());
    ChartEngine engine;
    // Tokyo, 2025-01-15 12:00 UT: the sky in the south-west at 45 degrees, 120 degrees wide.
    engine.Doit("Time.Timezone = 9; Location = location(139.7, 35.7, 0); Time = UT(2025,1,15,12,0,0);"
                "View.Angle = 120; Star.Visible = TRUE; DeepSky.Mark.Visible = TRUE; Milkyway.Visible = TRUE;"
                "Milkyway.Outline.Visible = TRUE; Milkyway.Image.Visible = TRUE;"
                "Constellation.Line.Visible = TRUE; Constellation.Boundary.Visible = FALSE;"
                "Constellation.Line.Color = RGB(1,2,3); Milkyway.Outline.Color = RGB(4,5,6)");
    const auto catalogs = CurrentCatalogs();
    const char* const modes[] = {"Mode(EQT)", "Mode(ECL)", "Mode(GAL)", "Mode(HRZ)"};
    const char* const projections[] = {"Zenithal", "Gnomonic", "Planisphere", "Equirectangle", "Aitof", "CelestialGlobe",
                                       "HemisphereGlobe"};
    for (const char* mode : modes)
        for (const char* projection : projections)
            for (const char* flips : {"FALSE; View.Flip.Vertical = FALSE", "TRUE; View.Flip.Vertical = FALSE",
                                      "FALSE; View.Flip.Vertical = TRUE", "TRUE; View.Flip.Vertical = TRUE"}) {
                const std::string setup = std::string("View.Mode = ") + mode + "; View.Projection = " + projection +
                                          "; View.Center = Hrz(20, 45); View.Angle = 120; View.Flip.Horizontal = " + flips;
                engine.Doit(setup);
                SCOPED_TRACE(setup);
                constexpr int kW = 640, kH = 480;
                const auto [snap, places] = engine.WithLock([&](ChartExecutor& e) {
                    SkyContext ctx = e.Sky();
                    return std::pair{BuildSnapshot(e, kW, kH),
                                     ComputedPlaces{ChartSky(ctx), ViewSystemOf(e), *CurrentProjection(e, kW, kH)}};
                });
                // Stars and deep-sky marks: the J2000 place the engine answers for the mark's reference.
                std::vector<const RenderMark*> marks;
                std::string query;
                for (const RenderMark& m : snap.marks)
                    if (m.reference.rfind("Star.No", 0) == 0 || m.reference.rfind("DeepSky.No", 0) == 0) {
                        marks.push_back(&m);
                        query += "? " + m.reference + ".Position.RA; ? " + m.reference + ".Position.Dec;";
                    }
                std::istringstream replies(engine.Doit(query));
                int stars = 0, deepSky = 0, bad = 0;
                for (const RenderMark* m : marks) {
                    std::string ra, dec;
                    std::getline(replies, ra, ';');
                    std::getline(replies, dec, ';');
                    ASSERT_FALSE(ra.empty() || dec.empty()) << m->reference;
                    (m->shape == RenderMark::DeepSky ? deepSky : stars) += 1;
                    if (!places.Near(m->at, std::stod(ra) * 15.0, std::stod(dec)) && ++bad <= 3)
                        ADD_FAILURE() << m->reference << " drawn at (" << m->at.x << ", " << m->at.y << ")";
                }
                EXPECT_EQ(bad, 0);
                EXPECT_GT(stars, 50);
                EXPECT_GT(deepSky, 5);
                EXPECT_GT(CheckPolylines(snap, LinesIn(snap, {1, 2, 3}), catalogs->figures, places, "figure"), 20);
                EXPECT_GT(CheckPolylines(snap, LinesIn(snap, {4, 5, 6}), catalogs->milkyWay, places, "Milky Way"), 20);
                std::vector<const std::vector<ScreenPoint>*> areas;
                for (const RenderAreaLayer& layer : snap.areas)
                    for (const auto& polygon : layer.polygons) areas.push_back(&polygon);
                EXPECT_GT(CheckPolylines(snap, areas, catalogs->milkyWayAreas, places, "Milky Way area"), 20);
            }
    SetCurrentCatalogs(nullptr);
}

namespace {

#include "TopocentricReference.inc"

void SetSiteAndTime(ChartEngine& engine, double lon, double lat, double height, int y, int mo, int d, int h, int mi)
{
    char setup[200];
    std::snprintf(setup, sizeof setup, "Location = location(%f, %f, %f); Time = UT(%d,%d,%d,%d,%d,0)", lon, lat, height,
                  y, mo, d, h, mi);
    engine.Doit(setup);
}

}  // namespace

TEST(ChartReference, TheMoonStandsWhereTheSiteSeesIt)
{
    ChartEngine engine;
    engine.Doit("View.AtmosphericRefraction = FALSE");
    const std::string moon = "? Solar.Moon.";
    for (const TopocentricMoonCase& c : kTopocentricMoonCases) {
        SetSiteAndTime(engine, c.longitude, c.latitude, c.heightM, c.year, c.month, c.day, c.hour, c.minute);
        const double ra = 15.0 * ReplyNumber(engine, moon + "Position.EquatorialDateApp.RA");
        const double dec = ReplyNumber(engine, moon + "Position.EquatorialDateApp.DEC");
        // The engine's lunar theory and the reference's agree to a few arcseconds; the parallax left out is
        // up to a degree.
        EXPECT_LT(Separation(ra, dec, c.ra, c.dec), 20 * kArcsec) << c.label;
        const double az = ReplyNumber(engine, moon + "Position.Azimuth"), alt = ReplyNumber(engine, moon + "Position.Altitude");
        EXPECT_LT(Separation(az, alt, c.azimuth, c.altitude), 20 * kArcsec) << c.label;
        // The distances differ by the lunar theories' few tens of kilometres; the site moves it by thousands.
        EXPECT_NEAR(ReplyNumber(engine, moon + "TopocentricDistance"), c.distanceKm, 60.0) << c.label;
    }
}

TEST(ChartReference, EclipseMagnitudesAnswerTheSitesView)
{
    ChartEngine engine;
    for (const EclipseCase& c : kSolarEclipseCases) {
        SetSiteAndTime(engine, c.longitude, c.latitude, c.heightM, c.year, c.month, c.day, c.hour, c.minute);
        const double magnitude = ReplyNumber(engine, "? Solar.Sun.EclipsMagnitude");
        if (c.magnitude < 0) EXPECT_LT(magnitude, 0.0) << c.label;
        else EXPECT_NEAR(magnitude, c.magnitude, 0.01) << c.label;
        const auto place = [&](const std::string& body) {
            return std::pair{15.0 * ReplyNumber(engine, "? " + body + ".Position.EquatorialDateApp.RA"),
                             ReplyNumber(engine, "? " + body + ".Position.EquatorialDateApp.DEC")};
        };
        const auto [sunRa, sunDec] = place("Solar.Sun");
        const auto [moonRa, moonDec] = place("Solar.Moon");
        EXPECT_NEAR(Separation(sunRa, sunDec, moonRa, moonDec) * 3600.0, c.separationArcsec, 20.0) << c.label;
    }
    for (const EclipseCase& c : kLunarEclipseCases) {
        SetSiteAndTime(engine, 135.0, 35.0, 0.0, c.year, c.month, c.day, c.hour, c.minute);
        const double magnitude = ReplyNumber(engine, "? Solar.Moon.EclipsMagnitude");
        if (c.magnitude < 0) EXPECT_LT(magnitude, 0.0) << c.label;
        else EXPECT_NEAR(magnitude, c.magnitude, 0.01) << c.label;
    }
}

TEST(ChartReference, TheEclipsedSunIsDrawnBehindTheMoon)
{
    // Mid-eclipse in northern Spain: the Moon's centre 1.3' from the Sun's, as the chart must draw them.
    SetCurrentCatalogs(BuiltInCatalogs());
    ChartEngine engine;
    const EclipseCase& c = kSolarEclipseCases[0];
    SetSiteAndTime(engine, c.longitude, c.latitude, c.heightM, c.year, c.month, c.day, c.hour, c.minute);
    engine.Doit("View.Mode = Mode(HRZ); View.Center = Solar.Sun; View.Angle = 2");
    const RenderSnapshot snap = engine.WithLock([](ChartExecutor& e) { return BuildSnapshot(e, 640, 480); });
    const RenderMark *sun = nullptr, *moon = nullptr;
    for (const RenderMark& m : snap.marks) {
        if (m.reference == "Solar.Sun") sun = &m;
        if (m.reference == "Solar.Planet.Earth.Satellite.Moon") moon = &m;
    }
    ASSERT_TRUE(sun && moon);
    const double pixelsPerArcsec = 640.0 / 2.0 / 3600.0;
    EXPECT_NEAR(std::hypot(sun->at.x - moon->at.x, sun->at.y - moon->at.y), c.separationArcsec * pixelsPerArcsec,
                20.0 * pixelsPerArcsec);
    SetCurrentCatalogs(nullptr);
}

namespace {

#include "BodyReference.inc"
#include "ApproachReference.inc"

constexpr double kOnePixelAtOneDegree = 3.6 * kArcsec;  // a 1000-pixel chart one degree wide

// The angles of an orbit and the equinox they are referred to (the record's 分点 columns; "" leaves them
// blank).
struct OrbitAngles {
    const char *peri, *node, *incl, *equinox;
};

// A full 415-column element record of an orbit case, its angles referred to J2000 unless given.
std::string OrbitRecord(const OrbitCase& c, int n, std::optional<OrbitAngles> angles = std::nullopt)
{
    const OrbitAngles a = angles.value_or(OrbitAngles{c.peri, c.node, c.incl, "2000.0"});
    std::string rec(415, ' ');
    auto put = [&](size_t col, const std::string& text) { rec.replace(col, text.size(), text); };
    rec[0] = c.kind;
    put(20, "Case " + std::to_string(n));
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d", c.year, c.month);
    put(51, std::string(date, 4));
    put(55, std::string(date + 4, 2));
    put(57, c.day);
    put(67, c.e);
    put(78, c.q);
    put(90, a.peri);
    put(101, a.node);
    put(112, a.incl);
    put(123, a.equinox);
    put(130, " 10.0");
    put(137, "10.0");
    put(188, "X" + std::to_string(n));
    return rec + "\r\n";
}

// Loads element records, comets and minor planets each into their own file; the object path of each
// record, in the order given.
std::vector<std::string> LoadOrbits(ChartEngine& engine, const std::vector<std::string>& records)
{
    std::string comets, minor;
    std::vector<std::string> paths;
    int nc = 0, nm = 0;
    for (const std::string& rec : records) {
        if (rec[0] == 'C') comets += rec, paths.push_back("Solar.Comet.no" + std::to_string(++nc));
        else minor += rec, paths.push_back("Solar.MinorPlanet.no" + std::to_string(++nm));
    }
    const std::string dir = ::testing::TempDir();
    for (const auto& [name, bytes] : {std::pair{"orbits-comets.eld", &comets}, {"orbits-minor.eld", &minor}}) {
        std::FILE* f = std::fopen((dir + name).c_str(), "wb");
        std::fwrite(bytes->data(), 1, bytes->size(), f);
        std::fclose(f);
    }
    engine.Doit("Solar.Comet.File = " + dir + "orbits-comets.eld; Solar.MinorPlanet.File = " + dir + "orbits-minor.eld");
    EXPECT_EQ(engine.Doit("? Solar.Comet.Count;? Solar.MinorPlanet.Count"), std::to_string(nc) + ";" + std::to_string(nm));
    return paths;
}

// The orbit cases' records loaded, their object paths in the order of the cases.
template <size_t N>
std::vector<std::string> LoadOrbitCases(ChartEngine& engine, const OrbitCase (&cases)[N])
{
    std::vector<std::string> records;
    for (const OrbitCase& c : cases) records.push_back(OrbitRecord(c, int(records.size()) + 1));
    return LoadOrbits(engine, records);
}

std::pair<double, double> ApparentReply(ChartEngine& engine, const std::string& body)
{
    return {15.0 * ReplyNumber(engine, "? " + body + ".Position.EquatorialDateApp.RA"),
            ReplyNumber(engine, "? " + body + ".Position.EquatorialDateApp.DEC")};
}

}  // namespace

TEST(ChartReference, TheSunMoonAndPlanetsStandWhereTheSiteSeesThem)
{
    SetCurrentCatalogs(BuiltInCatalogs());
    ChartEngine engine;
    engine.Doit("View.AtmosphericRefraction = FALSE; Solar.Planet.Visible = TRUE");
    std::vector<SiteBodyCase> cases(std::begin(kSiteBodyCases), std::end(kSiteBodyCases));
    cases.insert(cases.end(), std::begin(kSiteMoonCases), std::end(kSiteMoonCases));
    for (const SiteBodyCase& c : cases) {
        const std::string label = std::string(c.body) + ", " + c.label;
        SetSiteAndTime(engine, c.longitude, c.latitude, c.heightM, c.year, c.month, c.day, c.hour, c.minute);
        const auto [ra, dec] = ApparentReply(engine, c.body);
        EXPECT_LT(Separation(ra, dec, c.ra, c.dec), kOnePixelAtOneDegree) << label << ": "
            << Separation(ra, dec, c.ra, c.dec) * 3600.0 << " arcsec";
        ExpectDrawnAtTheMiddle(engine, c.body, c.ra, c.dec, label);
    }
    SetCurrentCatalogs(nullptr);
}

namespace {

// The body of an orbit case stands where the reference sees it from the case's site, within `arcsec`,
// answers its distance and is drawn in the middle of a one-degree chart centred there. The largest
// separation is kept in `worst`.
void ExpectOrbitCase(ChartEngine& engine, const std::string& path, const OrbitCase& c, double arcsec, double& worst)
{
    const std::string label = path + " (e " + c.e + ", q " + c.q + ", " + std::to_string(c.distanceAu) + " AU away)";
    SetSiteAndTime(engine, c.longitude, c.latitude, c.heightM, c.utYear, c.utMonth, c.utDay, c.utHour, c.utMinute);
    const auto [ra, dec] = ApparentReply(engine, path);
    const double off = Separation(ra, dec, c.ra, c.dec);
    worst = std::max(worst, off / kArcsec);
    EXPECT_LT(off, arcsec * kArcsec) << label << ": " << off * 3600.0 << " arcsec";
    // The distance answered is the Earth's centre's; the site is 4e-5 AU from it.
    EXPECT_NEAR(ReplyNumber(engine, "? " + path + ".TopocentricDistance"), c.distanceAu, 1e-4 + 1e-7 * c.distanceAu)
        << label;
    engine.Doit(path + ".Visible = TRUE");
    ExpectDrawnAtTheMiddle(engine, path, c.ra, c.dec, label);
    engine.Doit(path + ".Visible = FALSE");
}

// Every orbit case of a table holds to `arcsec` (ExpectOrbitCase); prints the largest separation.
template <size_t N>
void ExpectOrbitCasesHold(const OrbitCase (&cases)[N], double arcsec, const char* what)
{
    SetCurrentCatalogs(BuiltInCatalogs());
    ChartEngine engine;
    engine.Doit("View.AtmosphericRefraction = FALSE");
    const std::vector<std::string> paths = LoadOrbitCases(engine, cases);
    double worst = 0.0;
    for (size_t i = 0; i < paths.size(); ++i) ExpectOrbitCase(engine, paths[i], cases[i], arcsec, worst);
    std::printf("%s: at most %.3f arcsec off\n", what, worst);
    SetCurrentCatalogs(nullptr);
}

}  // namespace

TEST(ChartReference, OrbitsOfEveryShapeStandWhereTheSiteSeesThem)
{
    // Eccentricities 0 to 2.5 (0.9999 and 1.0001 among them), near and far from perihelion, 0.03 to
    // 50 AU from the Earth, against a two-body solution of the same elements carried to the site by the
    // reference.
    ExpectOrbitCasesHold(kOrbitCases, kOnePixelAtOneDegree / kArcsec, "orbits of every shape");
}

TEST(ChartReference, BodiesCloseToTheEarthStandWhereTheSiteSeesThem)
{
    // 0.001 to 0.09 AU from the Earth, eccentricities 0 to 1.5, every orientation, 1990-2024, against
    // the Earth of the DE405 tables: an error in the Earth's place moves such a body by as much seen from
    // the Earth (a kilometre is 1.4 arc seconds at 0.001 AU).
    ExpectOrbitCasesHold(kApproachCases, 1.0, "close approaches");
}

// Bodies 0.0002 to 0.02 AU from the Earth where the Earth's correction onto DE405 begins and ends, beyond
// it as far as DE405's tables reach, and in 1900, 2080 and 2150, against places formed from the site with
// the Earth of DE405 or, beyond its tables, of the Swiss Ephemeris' DE431 (make_approach_reference.py), at
// the chart's own dynamical time. Inside the correction's span a body holds to 1" from 0.002 AU out and to
// 3" nearer (0.3 km at 0.0002 AU is 2"; the site's own motion, which the chart leaves out, 0.3"); beyond
// it to 1" plus what 8 km of the Earth's place makes at the body's distance where DE405 reaches (the
// chart's Earth measured at most 7.4 km from it there, ChartOrbits.h), 12 km against DE431 (ERFA's series
// alone: up to 11.2 km 1900-2100 by its makers, 9 km in 2150; the reference's Earth within 1.6 km of DE405).
TEST(ChartReference, CloseApproachesWhereTheEarthsCorrectionBeginsAndEndsAndBeyond)
{
    constexpr double kFitFirst = 2436934.5, kFitEnd = kFitFirst + 570 * 64.0, kKmPerAu = 149597870.7;
    SetCurrentCatalogs(BuiltInCatalogs());
    ChartEngine engine;
    engine.Doit("View.AtmosphericRefraction = FALSE");
    static_assert(std::size(kApproachEdgeCases) == std::size(kApproachEdgeMoments));
    const std::vector<std::string> paths = LoadOrbitCases(engine, kApproachEdgeCases);
    std::map<std::string, double> worst;
    for (size_t i = 0; i < paths.size(); ++i) {
        const OrbitCase& c = kApproachEdgeCases[i];
        const ApproachMoment& m = kApproachEdgeMoments[i];
        // The reference took the chart's dynamical time for the moment.
        EXPECT_NEAR(UtToDt(m.jdUt), m.jdTt, 1e-8) << paths[i];
        const bool fitted = m.jdTt >= kFitFirst && m.jdTt < kFitEnd, near = c.distanceAu < 0.002;
        const double km = m.ephemeris == 405 ? 8.0 : 12.0;
        const std::string stretch = std::to_string(c.utYear) + (fitted ? " fitted" : " beyond") + " DE" +
                                    std::to_string(m.ephemeris) + (near ? ", 0.0002-0.002 AU" : ", 0.002-0.02 AU");
        double off = 0.0;
        if (fitted) {
            ExpectOrbitCase(engine, paths[i], c, near ? 3.0 : 1.0, off);
        } else {
            // Drawn where the chart puts it, which is that far from the reference.
            const double arcsec = 1.0 + std::atan(km / (c.distanceAu * kKmPerAu)) * 180.0 / M_PI / kArcsec;
            SetSiteAndTime(engine, c.longitude, c.latitude, c.heightM, c.utYear, c.utMonth, c.utDay, c.utHour, c.utMinute);
            const auto [ra, dec] = ApparentReply(engine, paths[i]);
            off = Separation(ra, dec, c.ra, c.dec) / kArcsec;
            EXPECT_LT(off, arcsec) << paths[i] << " " << stretch << ", " << c.distanceAu << " AU away";
            engine.Doit(paths[i] + ".Visible = TRUE");
            ExpectDrawnAtTheMiddle(engine, paths[i], ra, dec, paths[i]);
            engine.Doit(paths[i] + ".Visible = FALSE");
        }
        worst[stretch] = std::max(worst[stretch], off);
    }
    for (const auto& [stretch, off] : worst) std::printf("close approaches %s: at most %.3f arcsec off\n", stretch.c_str(), off);
    SetCurrentCatalogs(nullptr);
}

// The correction that brings ERFA's Earth onto DE405 ends without a step: across each end of its fit the
// Earth's place moves as ERFA's own series does to within 0.05 km (0.07" for a body 0.001 AU away), the
// correction fades to none within kEarthCorrectionFadeDays, and beyond it the Earth is ERFA's. Across the
// joins of the fit's spans inside the place moves on by as little.
TEST(ChartReference, TheEarthsCorrectionJoinsNoneWithoutAStep)
{
    constexpr double kFirst = 2436934.5, kLast = kFirst + 570 * 64.0, kKmPerAu = 149597870.7;
    auto stepKm = [&](double jd) {
        constexpr double kHalf = 1e-6;  // days: the Earth moves 2.6 m meanwhile, which ERFA's part takes away
        const SpaceVector a = EarthHeliocentric(jd - kHalf), b = EarthHeliocentric(jd + kHalf);
        double pa[2][3], pb[2][3], bary[2][3];
        eraEpv00(jd - kHalf, 0.0, pa, bary);
        eraEpv00(jd + kHalf, 0.0, pb, bary);
        double sum = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double d = (b[size_t(c)] - pb[0][c]) - (a[size_t(c)] - pa[0][c]);
            sum += d * d;
        }
        return std::sqrt(sum) * kKmPerAu;
    };
    auto offKm = [&](double jd) {
        const SpaceVector e = EarthHeliocentric(jd);
        double p[2][3], bary[2][3];
        eraEpv00(jd, 0.0, p, bary);
        return std::sqrt(std::pow(e[0] - p[0][0], 2) + std::pow(e[1] - p[0][1], 2) + std::pow(e[2] - p[0][2], 2)) * kKmPerAu;
    };
    for (double end : {kFirst, kLast}) {
        EXPECT_LT(stepKm(end), 0.05) << end;
        EXPECT_GT(offKm(end), 1.0) << "the correction at the end " << end;  // 4.4 km in 1960, 5.3 km in 2059
        const double outward = end == kFirst ? -1.0 : 1.0;
        double previous = offKm(end);
        for (double days = 1.0; days <= kEarthCorrectionFadeDays + 1.0; days += 1.0) {
            const double off = offKm(end + outward * days);
            EXPECT_LE(off, previous + 1e-9) << days << " days beyond " << end;  // fading only
            EXPECT_LT(std::fabs(off - previous), 0.3) << days << " days beyond " << end;
            previous = off;
        }
        EXPECT_EQ(offKm(end + outward * (kEarthCorrectionFadeDays + 0.5)), 0.0);
        EXPECT_EQ(offKm(end + outward * 36525.0), 0.0);
    }
    double worstJoin = 0.0;
    for (double jd = kFirst + 64.0; jd < kLast; jd += 64.0) worstJoin = std::max(worstJoin, stepKm(jd));
    std::printf("the Earth's correction: at most %.4f km across a join of its spans\n", worstJoin);
    EXPECT_LT(worstJoin, 0.05);
}

TEST(ChartReference, ElementsOfAnotherEquinoxAreReducedToJ2000)
{
    // Each orbit given three times: at its own equinox (B1950 for 1950.0, a Julian epoch otherwise), at
    // J2000 (both sets from astropy's FK4 -> FK5 and FK5 precession) and with the 分点 left blank (J2000).
    SetCurrentCatalogs(BuiltInCatalogs());
    ChartEngine engine;
    engine.Doit("View.AtmosphericRefraction = FALSE");
    std::vector<std::string> records;
    for (const EquinoxCase& c : kEquinoxCases) {
        const int n = int(records.size());
        records.push_back(OrbitRecord(c.orbit, n + 1, OrbitAngles{c.peri, c.node, c.incl, c.equinox}));
        records.push_back(OrbitRecord(c.orbit, n + 2, OrbitAngles{c.peri2000, c.node2000, c.incl2000, "2000.0"}));
        records.push_back(OrbitRecord(c.orbit, n + 3, OrbitAngles{c.peri2000, c.node2000, c.incl2000, "      "}));
    }
    const std::vector<std::string> paths = LoadOrbits(engine, records);
    double worst = 0.0;
    for (size_t i = 0; i < paths.size(); ++i) {
        const EquinoxCase& c = kEquinoxCases[i / 3];
        SCOPED_TRACE(std::string("equinox ") + (i % 3 == 0 ? c.equinox : i % 3 == 1 ? "2000.0" : "blank"));
        ExpectOrbitCase(engine, paths[i], c.orbit, 1.0, worst);
    }
    std::printf("elements of other equinoxes: at most %.3f arcsec off\n", worst);
    SetCurrentCatalogs(nullptr);

    // The tails and the solar-system views take the body from the same solver: its place in space is the
    // same whichever equinox the orbit is given at (an arc second seen from the Sun).
    std::string bytes;
    for (const std::string& rec : records) bytes += rec;
    std::string why;
    const auto file = ParseElementRecords(bytes, why);
    ASSERT_TRUE(file) << why;
    for (size_t i = 0; i + 2 < file->records.size(); i += 3) {
        const double jd = file->records[i].perihelionJd + 40.0;
        const SpaceVector a = OrbitHeliocentric(file->records[i], jd), b = OrbitHeliocentric(file->records[i + 1], jd);
        const SpaceVector c = OrbitHeliocentric(file->records[i + 2], jd);
        const double r = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(a[k], b[k], r * 5e-6) << "equinox " << kEquinoxCases[i / 3].equinox;
            EXPECT_EQ(b[k], c[k]);
        }
    }
}

namespace {

// The comets of an element file, loaded as the chart's comet list; the number of each by its id.
std::map<std::string, int> LoadComets(ChartEngine& engine, const std::string& bytes)
{
    const std::string path = ::testing::TempDir() + "magnitude-comets.eld";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    engine.Doit("Solar.Comet.File = " + path);
    std::string why;
    const auto file = ParseElementRecords(bytes, why);
    EXPECT_TRUE(file) << why;
    std::map<std::string, int> numbers;
    for (size_t i = 0; file && i < file->objects.size(); ++i)
        numbers.emplace(file->records[size_t(file->objects[i].firstRecord)].id, int(i) + 1);
    return numbers;
}

// Every comet's K of the file is the usual 10, and the cases' comets it holds on the built-in list's orbit
// and H show the reference's magnitude (H + 5 log D + 10 log r, D and r from the DE405 Earth and a
// two-body solution); the number of cases checked.
int ExpectCometMagnitudes(const std::string& bytes)
{
    std::string why;
    const auto file = ParseElementRecords(bytes, why), builtIn = ParseElementRecords(BuiltInElementBytes(true), why);
    EXPECT_TRUE(file && builtIn) << why;
    if (!file || !builtIn) return 0;
    for (const ElementRecord& r : file->records)
        if (r.kind == 'C') EXPECT_EQ(r.k, 10.0) << r.id;
    auto sameOrbit = [&](const std::string& id) {
        auto find = [&id](const ElementFile& f) {
            return std::find_if(f.records.begin(), f.records.end(), [&id](const ElementRecord& r) { return r.id == id; });
        };
        auto a = find(*file), b = find(*builtIn);
        return a != file->records.end() && b != builtIn->records.end() && std::fabs(a->perihelionJd - b->perihelionJd) < 1e-4 &&
               std::fabs(a->q - b->q) < 1e-7 && std::fabs(a->e - b->e) < 1e-7 && a->h == b->h;
    };
    ChartEngine engine;
    const std::map<std::string, int> numbers = LoadComets(engine, bytes);
    int checked = 0;
    for (const CometMagnitudeCase& c : kCometMagnitudeCases) {
        auto it = numbers.find(c.id);
        if (it == numbers.end() || !sameOrbit(c.id)) continue;
        ++checked;
        SetSiteAndTime(engine, 139.7, 35.7, 0.0, c.year, c.month, c.day, c.hour, 0);
        const std::string comet = "? Solar.Comet.no" + std::to_string(it->second);
        const std::string label = std::string(c.id) + " on " + std::to_string(c.year) + "-" + std::to_string(c.month);
        // The reference's magnitude has 4 decimals; the orbit's angles in the record 6.
        EXPECT_NEAR(ReplyNumber(engine, comet + ".Magnitude"), c.magnitude, 0.002) << label;
        EXPECT_NEAR(ReplyNumber(engine, comet + ".TopocentricDistance"), c.earth, 1e-3 * c.earth) << label;
        EXPECT_NEAR(ReplyNumber(engine, comet + ".HeliocentricDistance"), c.sun, 1e-3 * c.sun) << label;
    }
    return checked;
}

}  // namespace

TEST(ChartReference, BuiltInCometsShowTheUsualBrightness)
{
    // Halley far out (28.6, not the 19.3 of a K of 4) and at its 1986 perihelion (4.1, not 5.5), Hale-Bopp,
    // 29P, Encke, Hyakutake 0.1 AU away, NEOWISE and 12P at their best.
    EXPECT_EQ(ExpectCometMagnitudes(BuiltInElementBytes(true)), int(std::size(kCometMagnitudeCases)));
}

TEST(ChartReference, ConvertedCometsShowTheUsualBrightness)
{
    const std::string path = std::string(AfxGetShareDir().GetString()) + "/chart/comets.eld";
    std::ifstream in(path, std::ios::binary);
    if (!in) GTEST_SKIP() << "the converted chart data is not installed (tools/chart-data); the built-in list is tested";
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Those of its comets that have the built-in list's orbit (Halley, Hale-Bopp, Encke among them).
    EXPECT_GE(ExpectCometMagnitudes(bytes), 3);
}

namespace {

// On a chart one degree wide on 1000 pixels centred on each star, at each date, a line drawn in the
// colour given ends within a pixel of the star's mark.
void ExpectFigureVerticesOnTheirStars(ChartEngine& engine, ChartColor lines, const std::vector<std::string>& stars,
                                      const std::vector<std::string>& dates)
{
    engine.Doit("View.Mode = Mode(EQT); View.Angle = 1; Star.Visible = TRUE");
    constexpr int kW = 1000, kH = 750;
    for (const std::string& date : dates)
        for (const std::string& star : stars) {
            engine.Doit("Time = " + date + "; View.Center = " + star);
            const RenderSnapshot snap = engine.WithLock([&](ChartExecutor& e) { return BuildSnapshot(e, kW, kH); });
            const RenderMark* mark = nullptr;
            for (const RenderMark& m : snap.marks)
                if (m.reference == star) mark = &m;
            ASSERT_NE(mark, nullptr) << star << " at " << date;
            double nearest = 1e9;
            for (const auto* line : LinesIn(snap, lines))
                for (const ScreenPoint& v : *line) nearest = std::min(nearest, std::hypot(v.x - mark->at.x, v.y - mark->at.y));
            EXPECT_LT(nearest, 1.0) << star << " at " << date << ": the figure's nearest vertex is " << nearest << " px away";
        }
}

const std::vector<std::string> kFarDates = {"UT(1800,3,1,0,0,0)", "UT(2025,6,1,0,0,0)", "UT(2199,11,1,0,0,0)"};

}  // namespace

TEST(ChartReference, FigureVerticesStandOnTheirDrawnStarsOnAnyDate)
{
    // Stars of figures with large proper motions (Arcturus, Denebola, Altair, alpha Cen, Procyon, Sirius)
    // and Cor Caroli, whose figure place falls on the fainter star of the pair, 200 years either side of 2000.
    SetCurrentCatalogs(BuiltInCatalogs());
    ChartEngine engine;
    engine.Doit("Constellation.Line.Visible = TRUE; Constellation.Line.Color = RGB(1,2,3)");
    ExpectFigureVerticesOnTheirStars(engine, {1, 2, 3}, {"Star.NoH69673", "Star.NoH57632", "Star.NoH97649", "Star.NoH71683",
                                              "Star.NoH37279", "Star.NoH32349", "Star.NoH63125"}, kFarDates);
    SetCurrentCatalogs(nullptr);
}

TEST(ChartReference, AsterismsStandOnTheirDrawnStarsOnAnyDate)
{
    // The summer and spring triangles and the spring curve through Altair and Arcturus.
    SetCurrentCatalogs(BuiltInCatalogs());
    ChartEngine engine;
    engine.Doit("Asterism.Visible = TRUE; Asterism.Line.Color = RGB(1,2,3); Constellation.Line.Visible = FALSE");
    ExpectFigureVerticesOnTheirStars(engine, {1, 2, 3}, {"Star.NoH97649", "Star.NoH69673"}, kFarDates);
    SetCurrentCatalogs(nullptr);
}

TEST(ChartReference, ConvertedFiguresStandOnTheirDrawnStarsOnAnyDate)
{
    const std::string dir = std::string(AfxGetShareDir().GetString()) + "/chart";
    std::ifstream file(dir + "/stars.dat", std::ios::binary);
    char magic[8] = {};
    if (!file || !file.read(magic, 8) || std::string(magic, 8) != "SDSTARS2")
        GTEST_SKIP() << "the converted chart data is not installed (tools/chart-data); the built-in minimum is tested";
    auto cat = LoadCatalogs(dir);
    ASSERT_TRUE(cat);
    // Every vertex of the converted figures stands on a star of the data; those whose stars move more
    // than a pixel of the one-degree chart in 36 years are checked on the chart two centuries back.
    std::vector<std::string> moving;
    int unlinked = 0;
    for (const SkyPolyPoint& p : cat->figures) {
        if (p.star < 0) {
            ++unlinked;
            ADD_FAILURE() << "vertex without its star at " << p.ra << ", " << p.dec << " of figure " << int(p.group);
            continue;
        }
        const CatalogStar& s = cat->stars[size_t(p.star)];
        const std::string ref = s.hip > 0 ? "Star.NoH" + std::to_string(s.hip) : "Star.No" + std::to_string(p.star + 1);
        if (std::hypot(s.pmRa, s.pmDec) >= 100.0 && std::find(moving.begin(), moving.end(), ref) == moving.end())
            moving.push_back(ref);
    }
    EXPECT_EQ(unlinked, 0);
    EXPECT_GT(moving.size(), 20u);
    SetCurrentCatalogs(cat);
    ChartEngine engine;
    engine.Doit("Constellation.Line.Visible = TRUE; Constellation.Line.Color = RGB(1,2,3)");
    ExpectFigureVerticesOnTheirStars(engine, {1, 2, 3}, moving, {kFarDates.front()});

    // The Chinese figures (when the data has them), through their moving stars likewise.
    const auto chinese = CurrentChineseSky();
    std::vector<std::string> movingChinese;
    for (const SkyPolyPoint& p : chinese->lines) {
        const int n = FigureStarAt(*cat, p.ra, p.dec);
        if (n < 0) continue;
        const CatalogStar& s = cat->stars[size_t(n)];
        const std::string ref = s.hip > 0 ? "Star.NoH" + std::to_string(s.hip) : "Star.No" + std::to_string(n + 1);
        if (std::hypot(s.pmRa, s.pmDec) >= 300.0 && std::find(movingChinese.begin(), movingChinese.end(), ref) == movingChinese.end())
            movingChinese.push_back(ref);
    }
    if (!chinese->lines.empty()) {
        EXPECT_GT(movingChinese.size(), 3u);
        engine.Doit("Constellation.Line.Visible = FALSE; ChineseConstellation.Visible = TRUE");
        ExpectFigureVerticesOnTheirStars(engine, {150, 105, 60}, movingChinese, {kFarDates.front()});
    }
    SetCurrentCatalogs(nullptr);
}

// The engine's places against an independent reference made once with astropy (make_chart_reference.py,
// checked in as ChartReference.inc; nothing here runs astropy): 20 stars moved by their proper motion
// across 1900-2100 and the planets' apparent places. The Sun's and Moon's rise and set at three sites are
// checked against the calendar library's table in ChartSkyTest.
#include "ChartCatalogs.h"
#include "ChartEngine.h"
#include "EphCalcReference.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace chart;

namespace {

#include "ChartReference.inc"

constexpr double kArcsec = 1.0 / 3600.0;

double Num(ChartEngine& e, const std::string& query)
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
        const double ra = 15.0 * Num(engine, star + "RA"), dec = Num(engine, star + "Dec");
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
        const double ra = 15.0 * Num(engine, planet + "RA"), dec = Num(engine, planet + "DEC");
        EXPECT_LT(Separation(ra, dec, c.ra, c.dec), tolerance.at(c.name) * kArcsec) << c.name << " at " << c.jd;
    }
}

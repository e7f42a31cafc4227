// Artificial satellites: the propagator against the reference SGP4 over a week for low, deep-space and
// eccentric orbits, the observer's view against an independent reduction, hostile element files, and the
// satellite list as the chart answers, draws and picks it.
#include "ChartEngine.h"
#include "ChartFixtureFile.h"
#include "ChartSatellites.h"
#include "ChartSnapshot.h"
#include "ChartTestQueries.h"
#include "EphCalcReference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace chart;

namespace {

#include "SatelliteReference.inc"

const Sgp4Orbit& ReferenceOrbit(int set)
{
    static std::vector<Sgp4Orbit> orbits = [] {
        std::vector<Sgp4Orbit> out;
        for (const SatelliteSetCase& c : kSatelliteSets) {
            std::string why;
            auto tle = ParseTwoLineElements(c.line1, c.line2, why);
            EXPECT_TRUE(tle) << c.title << ": " << why;
            auto orbit = Sgp4Orbit::Make(*tle, why);
            EXPECT_TRUE(orbit) << c.title << ": " << why;
            out.push_back(*orbit);
        }
        return out;
    }();
    return orbits[size_t(set)];
}

std::string SetText(const SatelliteSetCase& c) { return std::string(c.title) + "\n" + c.line1 + "\n" + c.line2 + "\n"; }


// A line with its checksum column recomputed after an edit.
std::string Resummed(std::string line)
{
    int sum = 0;
    for (size_t i = 0; i < 68; ++i) sum += line[i] >= '0' && line[i] <= '9' ? line[i] - '0' : line[i] == '-' ? 1 : 0;
    line[68] = char('0' + sum % 10);
    return line;
}

}  // namespace

TEST(ChartSatellites, PropagatorAgreesWithTheReferenceOverAWeek)
{
    // Low orbits, the geostationary and Molniya resonances and an eccentric deep-space orbit: within a
    // metre of the reference everywhere (the model is deterministic; only rounding may differ).
    EXPECT_TRUE(ReferenceOrbit(2).DeepSpace() && ReferenceOrbit(3).DeepSpace() && ReferenceOrbit(4).DeepSpace());
    EXPECT_FALSE(ReferenceOrbit(0).DeepSpace() || ReferenceOrbit(1).DeepSpace());
    for (const SatellitePositionCase& c : kSatellitePositions) {
        auto s = ReferenceOrbit(c.set).At(c.minutes);
        ASSERT_TRUE(s) << kSatelliteSets[c.set].title << " at " << c.minutes;
        const double d = std::hypot(s->r[0] - c.x, s->r[1] - c.y, s->r[2] - c.z);
        EXPECT_LT(d, 1e-3) << kSatelliteSets[c.set].title << " at " << c.minutes << " min";
    }
}

TEST(ChartSatellites, ObserversViewAgreesWithAnIndependentReduction)
{
    const ObserverSite tokyo{35.69, 139.69, 40.0};
    for (const SatelliteLookCase& c : kSatelliteLooks) {
        auto look = LookAt(ReferenceOrbit(0), tokyo, c.jd);
        ASSERT_TRUE(look);
        EXPECT_NEAR(look->altitudeDeg, c.altitude, 0.02) << c.jd;
        // The chart counts azimuth from the south through the west.
        const double fromSouth = std::fmod(c.azimuthFromNorth + 180.0, 360.0);
        EXPECT_NEAR(std::remainder(look->azimuthDeg - fromSouth, 360.0), 0.0, 0.05 / std::cos(c.altitude * M_PI / 180.0)) << c.jd;
    }
    // Over one revolution a low orbit crosses the Earth's shadow: lit and eclipsed moments both occur.
    int lit = 0, dark = 0;
    for (int m = 0; m < 92; ++m)
        (LookAt(ReferenceOrbit(0), tokyo, kSatelliteLooks[0].jd + m / 1440.0)->sunlit ? lit : dark)++;
    EXPECT_GT(lit, 40);
    EXPECT_GT(dark, 15);
}

TEST(ChartSatellites, PassesRiseCulminateAndSet)
{
    const ObserverSite tokyo{35.69, 139.69, 40.0};
    const Sgp4Orbit& iss = ReferenceOrbit(0);
    const double start = kSatelliteLooks[0].jd;  // just below the horizon, rising
    auto pass = PassAround(iss, tokyo, start, start - 0.5, start + 0.5, 0.0);
    ASSERT_TRUE(pass && pass->rise && pass->culmination && pass->set);
    EXPECT_GT(*pass->rise, start);
    EXPECT_LT(*pass->rise, *pass->culmination);
    EXPECT_LT(*pass->culmination, *pass->set);
    EXPECT_LT(*pass->set - *pass->rise, 15.0 / 1440.0);
    EXPECT_NEAR(LookAt(iss, tokyo, *pass->rise)->altitudeDeg, 0.0, 0.01);
    EXPECT_NEAR(LookAt(iss, tokyo, *pass->set)->altitudeDeg, 0.0, 0.01);
    const double top = LookAt(iss, tokyo, *pass->culmination)->altitudeDeg;
    EXPECT_NEAR(top, pass->maxAltitudeDeg, 0.01);
    for (double dt : {-20.0, 20.0}) EXPECT_LT(LookAt(iss, tokyo, *pass->culmination + dt / 86400.0)->altitudeDeg, top);
    // Asked in the middle of it: the same pass.
    auto again = PassAround(iss, tokyo, *pass->culmination, start - 0.5, start + 0.5, 0.0);
    ASSERT_TRUE(again && again->rise && again->set);
    EXPECT_NEAR(*again->rise, *pass->rise, 1e-5);
    EXPECT_NEAR(*again->set, *pass->set, 1e-5);
    // A geostationary satellite neither rises nor sets; from the other hemisphere's pole it never rises.
    auto geo = PassAround(ReferenceOrbit(2), ObserverSite{0.0, 35.0, 0.0}, 2453912.5, 2453912.0, 2453913.0, 0.0);
    ASSERT_TRUE(geo);
    EXPECT_FALSE(geo->rise || geo->set);
    EXPECT_FALSE(PassAround(ReferenceOrbit(2), ObserverSite{-89.0, 0.0, 0.0}, 2453912.5, 2453912.0, 2453913.0, 0.0));
}

TEST(ChartSatellites, DamagedElementLinesAreRefusedWithTheReason)
{
    const std::string l1 = kSatelliteSets[0].line1, l2 = kSatelliteSets[0].line2;
    std::string badSum = l1;
    badSum[68] = badSum[68] == '0' ? '1' : '0';
    std::string otherNumber = l2;
    otherNumber.replace(2, 5, "25545");
    std::string badEcc = l2;
    badEcc[27] = 'x';
    std::string tooFast = l2;
    tooFast.replace(52, 11, "25.00000000");
    std::string control = l1;
    control[20] = '\x01';
    struct Case {
        std::string line1, line2;
        const char* reason;
    };
    const Case cases[] = {
        {badSum, l2, "checksum"},
        {l1, Resummed(otherNumber), "different satellites"},
        {l1, Resummed(badEcc), "malformed"},
        {l1, Resummed(tooFast), "out of range"},
        {Resummed(control), l2, "control"},
        {l1.substr(0, 60), l2, "69 columns"},
        {l2, l1, "69 columns"},
        {"", "", "69 columns"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(ParseTwoLineElements(c.line1, c.line2, why)) << c.reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    std::string why;
    EXPECT_TRUE(ParseTwoLineElements(l1 + "\r", l2 + "   ", why)) << why;  // line ends and trailing blanks

    // A file: titles optional, blank lines skipped; one damaged set refuses the whole file, naming its line.
    auto ok = ParseSatelliteText(SetText(kSatelliteSets[0]) + "\r\n" + kSatelliteSets[2].line1 + "\n" +
                                     kSatelliteSets[2].line2,
                                 why);
    ASSERT_TRUE(ok) << why;
    ASSERT_EQ(ok->satellites.size(), 2u);
    EXPECT_EQ(ok->satellites[0].name, "ISS (ZARYA)");
    EXPECT_EQ(ok->satellites[1].name, "14128");  // no title: the number
    struct FileCase {
        std::string text;
        const char* reason;
    };
    const FileCase files[] = {
        {SetText(kSatelliteSets[0]) + "TITLE\n" + badSum + "\n" + l2 + "\n", "line 5"},
        {SetText(kSatelliteSets[0]) + "LONELY TITLE\n", "missing"},
        {std::string(400, 'x') + "\n", "too long"},
        {"NAME \"QUOTED\"\n" + l1 + "\n" + l2 + "\n", "forbidden"},
    };
    for (const FileCase& f : files) {
        EXPECT_FALSE(ParseSatelliteText(f.text, why)) << f.reason;
        EXPECT_NE(why.find(f.reason), std::string::npos) << why;
    }
}

TEST(ChartSatellites, ListAnswersDrawsAndPicks)
{
    QTemporaryDir dir;
    const std::string file = WriteFixtureFile(dir, "satellites.tle", SetText(kSatelliteSets[0]) + SetText(kSatelliteSets[2]));
    ChartEngine engine;
    engine.WithLock([&](ChartExecutor& e) { e.SetSatelliteFile(file); });
    char at[64];
    std::snprintf(at, sizeof at, "Time.JD = %.8f", kSatelliteLooks[1].jd);
    engine.Doit("Location = location(139.69, 35.69, 40); Time.Timezone = 9; " + std::string(at));
    EXPECT_EQ(engine.Doit("? ArtificialSatellite.Count"), "2");
    EXPECT_EQ(engine.Doit("? ArtificialSatellite.No1.Name; ? ArtificialSatellite.No1.Number"), "ISS (ZARYA);25544");
    EXPECT_EQ(engine.Doit("? ArtificialSatellite.no2.Name; ? ArtificialSatellite.No2.Magnitude"), "GEOSTATIONARY;");
    EXPECT_EQ(engine.Doit("? ArtificialSatellite.No3.Name"), "");
    EXPECT_EQ(engine.Doit("? ArtificialSatellite.No1.Visible"), "FALSE");

    // Above the horizon at this moment (refraction adds a little), in the place the observer sees.
    const double alt = std::stod(engine.Doit("? ArtificialSatellite.No1.Position.Altitude"));
    EXPECT_NEAR(alt, kSatelliteLooks[1].altitude, 0.5);
    const std::string ra = engine.Doit("? ArtificialSatellite.No1.Position.RA");
    EXPECT_FALSE(ra.empty());
    EXPECT_EQ(engine.Doit("? ArtificialSatellite.No1.position.RightAscension"), ra);
    // The pass in progress: it rose before now and sets after.
    const double rise = std::stod(engine.Doit("? ArtificialSatellite.No1.Jd.Rise"));
    const double set = std::stod(engine.Doit("? ArtificialSatellite.No1.Jd.Set"));
    EXPECT_LT(rise, kSatelliteLooks[1].jd);
    EXPECT_GT(set, kSatelliteLooks[1].jd);
    EXPECT_LT(rise, std::stod(engine.Doit("? ArtificialSatellite.No1.Jd.Transit")));

    // Switched on, it is drawn with its name and number and a track, and a click on it picks it.
    engine.Doit("View.Mode = Mode(HRZ); View.Center = ArtificialSatellite.No1; View.Angle = 90;"
                "ArtificialSatellite.No1.Visible = TRUE; ArtificialSatellite.Name.Visible = TRUE;"
                "ArtificialSatellite.Number.Visible = TRUE");
    const RenderSnapshot snap = engine.WithLock([](ChartExecutor& e) { return BuildSnapshot(e, 640, 480); });
    const RenderMark* mark = nullptr;
    for (const RenderMark& m : snap.marks)
        if (m.reference == "ArtificialSatellite.No1") mark = &m;
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->label, "ISS (ZARYA) (25544)");
    EXPECT_NEAR(mark->at.x, 320, 2);
    EXPECT_NEAR(mark->at.y, 240, 2);
    EXPECT_FALSE(snap.lines.empty());
    const RenderMark* picked = PickMark(snap, mark->at.x + 2, mark->at.y + 1);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->reference, "ArtificialSatellite.No1");
    // The geostationary one is not switched on: not drawn.
    for (const RenderMark& m : snap.marks) EXPECT_NE(m.reference, "ArtificialSatellite.No2");
}

TEST(ChartSatellites, EveryKindStandsWhereTheSiteSeesItOverANight)
{
    // The ISS at four dates (the equation of the equinoxes between -1 and +1 second of time), low orbits
    // with low perigees, polar, Molniya and geostationary orbits from four sites over a night, against
    // skyfield's SGP4 and its own frames (UT1 = UTC). A pixel of a chart one degree wide is 3.6 arc seconds
    // on 1000 pixels, 0.94 on a screen 3840 pixels wide: the places must hold to 0.5 arc seconds.
    QTemporaryDir dir;
    std::string text;
    for (const SatelliteSetCase& c : kNightSets) text += SetText(c);
    ChartEngine engine;
    const std::string file = WriteFixtureFile(dir, "satellites.tle", text);
    engine.WithLock([&](ChartExecutor& e) { e.SetSatelliteFile(file); });
    engine.Doit("View.AtmosphericRefraction = FALSE");
    double worst = 0.0;
    for (const SatelliteNightCase& c : kSatelliteNights) {
        const std::string body = "ArtificialSatellite.No" + std::to_string(c.set + 1);
        char setup[200];
        std::snprintf(setup, sizeof setup, "Location = location(%f, %f, %f); Time = UT(%d,%d,%d,%d,%d,0)", c.longitude,
                      c.latitude, c.heightM, c.year, c.month, c.day, c.hour, c.minute);
        engine.Doit(setup);
        const std::string label = std::string(kNightSets[c.set].title) + " " + setup;
        const double ra = 15.0 * Num(engine, "? " + body + ".Position.EquatorialDateApp.RA");
        const double dec = Num(engine, "? " + body + ".Position.EquatorialDateApp.DEC");
        const double off = Separation(ra, dec, c.ra, c.dec) * 3600.0;
        worst = std::max(worst, off);
        EXPECT_LT(off, 0.5) << label;
        EXPECT_NEAR(Num(engine, "? " + body + ".Position.Altitude"), c.altitude, 0.001) << label;
        engine.Doit(body + ".Visible = TRUE");
        ExpectDrawnAtTheMiddle(engine, body, c.ra, c.dec, label);
        engine.Doit(body + ".Visible = FALSE");
    }
    std::printf("satellites over a night: at most %.3f arcsec off\n", worst);
}

TEST(ChartSatellites, DamagedFileLeavesTheListEmptyWithAMessage)
{
    QTemporaryDir dir;
    std::string l1 = kSatelliteSets[0].line1;
    l1[68] = l1[68] == '0' ? '1' : '0';
    const std::string file = WriteFixtureFile(dir, "satellites.tle", "ISS\n" + l1 + "\n" + kSatelliteSets[0].line2 + "\n");
    ChartEngine engine;
    engine.WithLock([&](ChartExecutor& e) { e.SetSatelliteFile(file); });
    EXPECT_EQ(engine.Doit("? ArtificialSatellite.Count"), "0");
    EXPECT_NE(engine.Doit("? Engine.LastError").find("checksum"), std::string::npos);
    EXPECT_EQ(engine.Doit("? ArtificialSatellite.No1.Position.RA"), "");
    // A directory or a missing file: an empty list.
    engine.WithLock([&](ChartExecutor& e) { e.SetSatelliteFile(dir.path().toStdString()); });
    EXPECT_EQ(engine.Doit("? ArtificialSatellite.Count"), "0");
    engine.WithLock([&](ChartExecutor& e) { e.SetSatelliteFile(dir.filePath("none.tle").toStdString()); });
    EXPECT_EQ(engine.Doit("? ArtificialSatellite.Count"), "0");
}

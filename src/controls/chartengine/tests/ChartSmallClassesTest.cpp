// Meteor-shower radiants with their drift, and the small built-in classes (novae, supernovae, asterisms
// and the marker classes) as lists, objects and drawn marks.
#include "ChartEngine.h"
#include "ChartTestQueries.h"
#include "ChartShowers.h"
#include "ChartSmallClasses.h"
#include "ChartSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace chart;

namespace {

// The instant of 2026 at which the Sun reaches ecliptic longitude lambda.
double WhenSunAt(double lambda)
{
    double lo = 2461041.5, hi = lo + 365.0;  // 2026-01-01 .. 2027-01-01
    // Start from the day whose longitude is just below lambda, then halve.
    for (double t = lo; t < hi; t += 1.0) {
        const double a = std::fmod(SunLongitude(t) - lambda + 540.0, 360.0) - 180.0;
        const double b = std::fmod(SunLongitude(t + 1.0) - lambda + 540.0, 360.0) - 180.0;
        if (a <= 0 && b > 0) {
            lo = t, hi = t + 1.0;
            break;
        }
    }
    for (int i = 0; i < 40; ++i) {
        const double m = 0.5 * (lo + hi);
        (std::fmod(SunLongitude(m) - lambda + 540.0, 360.0) - 180.0 < 0 ? lo : hi) = m;
    }
    return lo;
}

RenderSnapshot Frame800x600(ChartEngine& engine)
{
    return engine.WithLock([&](ChartExecutor& e) { return BuildSnapshot(e, 800, 600); });
}

}  // namespace

TEST(ChartShowers, RadiantsStandAtTheirPeakPlaceAndDriftAfter)
{
    // Index in the shower list, key, and the drift's reference: the place at the peak and the motion per day.
    struct Case {
        int index;
        const char* key;
    };
    const Case cases[] = {{7, "Perseids"}, {14, "Geminids"}, {10, "Orionids"}, {0, "Quadrantids"}};
    ChartEngine engine;
    for (const Case& c : cases) {
        const ShowerRadiant& r = ShowerRadiants()[size_t(c.index)];
        const std::string ref = std::string("meteor.swarm.") + c.key + ".radiant";
        const double peak = WhenSunAt(r.lambdaPeak);
        engine.Doit("Time.JD = " + FormatReal(peak));
        EXPECT_NEAR(Num(engine, "? " + ref + ".Position.RA") * 15.0, r.raDeg, 0.02) << c.key;
        EXPECT_NEAR(Num(engine, "? " + ref + ".Position.Dec"), r.decDeg, 0.02) << c.key;
        EXPECT_DOUBLE_EQ(Num(engine, "? " + ref + ".LambdaOfPeak"), r.lambdaPeak);
        // Three days later (by the Sun's longitude) the radiant has moved three days' drift.
        engine.Doit("Time.JD = " + FormatReal(WhenSunAt(r.lambdaPeak + 3 * 360.0 / 365.2422)));
        EXPECT_NEAR(Num(engine, "? " + ref + ".Position.RA") * 15.0, r.raDeg + 3 * r.dRa, 0.02) << c.key;
        EXPECT_NEAR(Num(engine, "? " + ref + ".Position.Dec"), r.decDeg + 3 * r.dDec, 0.02) << c.key;
        // Out of season the radiant rests at the nearer end of its activity instead of drifting on.
        engine.Doit("Time.JD = " + FormatReal(peak + 182.0));
        const RadiantPlace edge = RadiantAt(c.index, peak + 182.0);
        EXPECT_TRUE(edge.daysFromPeak == r.daysAfter || edge.daysFromPeak == -r.daysBefore) << c.key;
        EXPECT_NEAR(Num(engine, "? " + ref + ".Position.Dec"), r.decDeg + edge.daysFromPeak * r.dDec, 0.02);
    }
    EXPECT_EQ(engine.Doit("? meteor.swarm.Perseids.radiant.Name"), "ペルセウス座γ");
    EXPECT_EQ(engine.Doit("? meteor.swarm.Perseids.radiant.Magnitude"), "");
    EXPECT_FALSE(std::isnan(Num(engine, "? meteor.swarm.Leonids.radiant.position.altitude")));
}

TEST(ChartShowers, AVisibleRadiantIsDrawnAndPicked)
{
    ChartEngine engine;
    engine.Doit("Time.JD = " + FormatReal(WhenSunAt(140.0)) +
                "; View.Mode = Mode(EQT); View.Center = EQT(3.2, 58); View.Angle = 40");
    auto radiant = [](const RenderSnapshot& s) -> const RenderMark* {
        for (const RenderMark& m : s.marks)
            if (m.reference == "meteor.swarm.Perseids.radiant") return &m;
        return nullptr;
    };
    EXPECT_FALSE(radiant(Frame800x600(engine)));
    engine.Doit("meteor.swarm.Perseids.radiant.visible = TRUE");
    EXPECT_EQ(engine.Doit("? meteor.swarm.Perseids.radiant.Visible"), "TRUE");
    const RenderSnapshot s = Frame800x600(engine);
    const RenderMark* m = radiant(s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->label, "ペルセウス座γ");
    EXPECT_NEAR(m->at.x, 400, 20);  // the view is centred on the peak place
    EXPECT_NEAR(m->at.y, 300, 20);
    ASSERT_TRUE(PickMark(s, m->at.x + 2, m->at.y));
    EXPECT_EQ(PickMark(s, m->at.x + 2, m->at.y)->reference, m->reference);
}

TEST(ChartSmallClasses, ListsAnswerAsObjects)
{
    ChartEngine engine;
    EXPECT_EQ(engine.Doit("? Nova.Count"), std::to_string(SmallClassObjects(SmallClass::Nova).size()));
    EXPECT_EQ(engine.Doit("? SuperNova.Count"), std::to_string(SmallClassObjects(SmallClass::SuperNova).size()));
    EXPECT_EQ(engine.Doit("? Asterism.Count"), std::to_string(Asterisms().size()));
    EXPECT_EQ(engine.Doit("? SuperNova.No2.Name"), "SN 1054");
    EXPECT_EQ(engine.Doit("? SuperNova.No2.Magnitude"), "-6");
    EXPECT_EQ(engine.Doit("? SuperNova.No2.Position.Constellation"), "Tau");
    EXPECT_EQ(engine.Doit("? Nova.No1.Position.Constellation"), "Per");
    EXPECT_EQ(engine.Doit("? Asterism.No2.Name"), "夏の大三角");
    EXPECT_EQ(engine.Doit("? Asterism.No7.Position.Constellation"), "UMa");
    // Past the end of a list: no name and no object.
    EXPECT_EQ(engine.Doit("? Nova.No99.Name"), "");
    EXPECT_EQ(engine.Doit("? Nova.No99.Position.RA"), "");
    EXPECT_EQ(engine.Doit("? Asterism.No0.Name"), "");
    // The search finds them by name.
    engine.Doit("Lookup = \"SN 1054\"");
    EXPECT_EQ(engine.Doit("? Lookup.No1.Object"), "SuperNova.No2");
}

TEST(ChartSmallClasses, PlacesAgreeWithTheDeepSkyCatalogue)
{
    // Objects that are also Messier objects sit where the deep-sky data puts them.
    struct Case {
        SmallClass cls;
        const char* name;
        const char* messier;
    };
    const Case cases[] = {{SmallClass::SuperNova, "SN 1054", "DeepSky.M1"},
                          {SmallClass::JapaneseStarNames, "すばる", "DeepSky.M45"},
                          {SmallClass::H2Region, "オリオン大星雲", "DeepSky.M42"},
                          {SmallClass::H2Region, "干潟星雲", "DeepSky.M8"},
                          {SmallClass::LocalGroupOfGalaxies, "アンドロメダ銀河", "DeepSky.M31"},
                          {SmallClass::LocalGroupOfGalaxies, "さんかく座銀河", "DeepSky.M33"}};
    ChartEngine engine;
    for (const Case& c : cases) {
        const SmallObject* found = nullptr;
        for (const SmallObject& o : SmallClassObjects(c.cls))
            if (o.name == c.name) found = &o;
        ASSERT_TRUE(found) << c.name;
        const double ra = Num(engine, std::string("? ") + c.messier + ".Position.RA");
        const double dec = Num(engine, std::string("? ") + c.messier + ".Position.Dec");
        EXPECT_NEAR((found->raHours - ra) * 15.0 * std::cos(dec * M_PI / 180.0), 0.0, 0.3) << c.name;
        EXPECT_NEAR(found->decDeg - dec, 0.0, 0.3) << c.name;
    }
}

TEST(ChartSmallClasses, DrawnWhenSwitchedOnWithTheirNames)
{
    ChartEngine engine;
    engine.Doit("Time.JD = 2461389.5; View.Mode = Mode(EQT); View.Center = EQT(19.8, 30); View.Angle = 50");
    auto labels = [&] {
        std::vector<std::string> out;
        for (const RenderMark& m : Frame800x600(engine).marks) out.push_back(m.label);
        return out;
    };
    auto has = [](const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); };
    const size_t lines = Frame800x600(engine).lines.size();
    EXPECT_FALSE(has(labels(), "夏の大三角"));
    engine.Doit("Asterism.Visible = TRUE; Asterism.Name.Visible = TRUE; Nova.Visible = TRUE; Nova.Name.Visible = TRUE;"
                "Pulsar.Visible = TRUE");
    const auto shown = labels();
    EXPECT_TRUE(has(shown, "夏の大三角"));
    EXPECT_TRUE(has(shown, "はくちょう座V1500 (1975)"));
    EXPECT_FALSE(has(shown, "PSR B1919+21"));  // pulsars without their names
    EXPECT_GT(Frame800x600(engine).lines.size(), lines);
}

TEST(ChartSmallClasses, CalendarMarksSitOnTheEclipticAtTheirLongitude)
{
    // The summer solstice mark stands where the ecliptic of date reaches longitude 90.
    ChartEngine engine;
    engine.Doit("Time.JD = 2461389.5; View.Mode = Mode(EQT); View.Center = Ecl(90, 0); View.Angle = 40;"
                "JapaneseCalendar.Visible = TRUE; JapaneseCalendar.Name.Visible = TRUE");
    const RenderSnapshot s = Frame800x600(engine);
    const RenderMark* solstice = nullptr;
    int marks = 0;
    for (const RenderMark& m : s.marks) {
        if (m.label == "夏至") solstice = &m;
        marks += m.shape == RenderMark::Crosshair && !m.label.empty();
    }
    ASSERT_TRUE(solstice);
    EXPECT_NEAR(solstice->at.x, 400, 1.0);
    EXPECT_NEAR(solstice->at.y, 300, 1.0);
    EXPECT_GE(marks, 4);  // 小暑, 芒種, 入梅, 半夏生 ... within 20 degrees
}

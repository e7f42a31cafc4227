// Comets on the chart as their element records and display switches say: Hale-Bopp's ion tail straight
// away from the Sun, its dust tail curved behind its motion, both at the record's lengths, as surface or
// outline; the grains of the dust tail held to the two cases with a closed answer.
#include "ChartEngine.h"
#include "ChartRenderer.h"
#include "ChartSnapshot.h"
#include "ChartTails.h"
#include "ChartFixtureFile.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace chart;

namespace hale_bopp_test {

constexpr double kD = M_PI / 180.0;

// Hale-Bopp (C/1995 O1), J2000 ecliptic elements, with tails of the given lengths (AU) and beta max.
std::string HaleBopp(const char* dust = "0.25", const char* ion = "0.40", const char* beta = "1.0")
{
    std::string rec(415, ' ');
    auto put = [&rec](size_t col, const std::string& text) { rec.replace(col, text.size(), text); };
    rec[0] = 'C';
    put(20, "Hale-Bopp");
    put(51, "19970330.937848");
    put(67, "0.99496070");
    put(79, "0.91741434");
    put(90, "130.662021");
    put(101, "282.948754");
    put(112, " 89.217090");
    put(123, "2000.0");
    put(130, "  4.00");
    put(137, " 4.00");
    put(143, dust);
    put(148, ion);
    put(153, beta);
    put(188, "C/1995 O1");
    put(252, "ヘール・ボップ彗星");
    rec.resize(415, ' ');
    return rec + "\r\n";
}

struct Sky {
    double ra, dec;  // hours, degrees
};

Sky Place(ChartEngine& engine, const std::string& ref)
{
    return {std::stod(engine.Doit("? " + ref + ".Position.RA")), std::stod(engine.Doit("? " + ref + ".Position.Dec"))};
}

void Unit(const Sky& s, double v[3])
{
    v[0] = std::cos(s.dec * kD) * std::cos(s.ra * 15 * kD);
    v[1] = std::cos(s.dec * kD) * std::sin(s.ra * 15 * kD);
    v[2] = std::sin(s.dec * kD);
}

// Where the chart draws a place: the telescope marker put there.
ScreenPoint Drawn(ChartEngine& engine, const Sky& s)
{
    char text[120];
    std::snprintf(text, sizeof text, "TelescopePos = EQT(%.8f, %.8f); TelescopePos.Visible = TRUE", s.ra, s.dec);
    engine.Doit(text);
    const RenderSnapshot snap = engine.WithLock([](ChartExecutor& e) { return BuildSnapshot(e, 800, 600); });
    engine.Doit("TelescopePos.Visible = FALSE");
    for (const RenderMark& m : snap.marks)
        if (m.shape == RenderMark::Crosshair) return m.at;
    ADD_FAILURE() << "no telescope marker";
    return {};
}

// The point `deg` degrees beyond b on the great circle from a through b.
Sky Beyond(const Sky& a, const Sky& b, double deg)
{
    double u[3], v[3], t[3];
    Unit(a, u);
    Unit(b, v);
    const double c = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    for (int k = 0; k < 3; ++k) t[k] = u[k] - c * v[k];
    const double n = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    double w[3];
    for (int k = 0; k < 3; ++k) w[k] = v[k] * std::cos(deg * kD) - t[k] / n * std::sin(deg * kD);
    return {std::fmod(std::atan2(w[1], w[0]) / kD / 15 + 24, 24), std::asin(w[2]) / kD};
}

double AngleBetween(ScreenPoint o, ScreenPoint a, ScreenPoint b)
{
    const double c = ((a.x - o.x) * (b.x - o.x) + (a.y - o.y) * (b.y - o.y)) /
                     (std::hypot(a.x - o.x, a.y - o.y) * std::hypot(b.x - o.x, b.y - o.y));
    return std::acos(std::clamp(c, -1.0, 1.0)) / kD;
}

ScreenPoint Centroid(const std::vector<ScreenPoint>& pts)
{
    ScreenPoint c;
    for (const ScreenPoint& p : pts) c.x += p.x / pts.size(), c.y += p.y / pts.size();
    return c;
}

class HaleBoppChart : public ::testing::Test {
protected:
    void Load(const std::string& record)
    {
        engine.Doit("solar.comet.file = " + WriteFixtureFile(dir, "hb.eld", record));
    }
    void SetUp() override
    {
        Load(HaleBopp());
        engine.Doit("Location = location(139.69, 35.69, 40); Time.Timezone = 9; Time = UT(1997,4,1,12,0,0);"
                    "View.Mode = Mode(EQT); View.Angle = 20; Star.Visible = FALSE; Milkyway.Visible = FALSE;"
                    "Constellation.Line.Visible = FALSE; DeepSky.Mark.Visible = FALSE; Solar.Comet.no1.Visible = TRUE; Solar.Comet.Vector.Visible = FALSE;"
                    "View.Center = Solar.Comet.no1");
    }
    RenderSnapshot Frame()
    {
        return engine.WithLock([](ChartExecutor& e) { return BuildSnapshot(e, 800, 600); });
    }
    // The outlines the frame draws for the tails switched on, in drawing order.
    std::vector<RenderLine> Outlines()
    {
        engine.Doit("Solar.Comet.no1.IonTail.Surface.Visible = FALSE; Solar.Comet.no1.IonTail.Outline.Visible = TRUE;"
                    "Solar.Comet.no1.DustTail.Surface.Visible = FALSE; Solar.Comet.no1.DustTail.Outline.Visible = TRUE");
        return Frame().lines;
    }
    QTemporaryDir dir;
    ChartEngine engine;
};

TEST(ChartTails, GrainsFollowTheTwoClosedCases)
{
    std::string why;
    const auto file = ParseElementRecords(HaleBopp(), why);
    ASSERT_TRUE(file) << why;
    const ElementRecord& r = file->records[0];
    EXPECT_DOUBLE_EQ(r.dustTail, 0.25);
    EXPECT_DOUBLE_EQ(r.ionTail, 0.40);
    EXPECT_DOUBLE_EQ(r.betaMax, 1.0);
    const double jd = 2450540.0;
    const SpaceVector head = OrbitHeliocentric(r, jd);
    for (double age : {2.0, 15.0, 60.0}) {
        // Beta 0: the grain keeps the comet's orbit, so it is where the nucleus is.
        const SpaceVector still = DustGrain(r, jd, age, 0.0);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(still[k], head[k], 2e-6) << age;
        // Beta 1: light pressure cancels gravity and the grain flies straight on at its parting velocity.
        const SpaceVector p0 = OrbitHeliocentric(r, jd - age);
        const SpaceVector a = OrbitHeliocentric(r, jd - age - 0.001), b = OrbitHeliocentric(r, jd - age + 0.001);
        const SpaceVector free = DustGrain(r, jd, age, 1.0);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(free[k], p0[k] + (b[k] - a[k]) / 0.002 * age, 1e-5) << age;
    }
    // Blank columns give no tail; a beta max of 0 or 10 is outside the record's range.
    const auto bare = ParseElementRecords(HaleBopp("    ", "    ", "0.0"), why);
    ASSERT_TRUE(bare);
    EXPECT_TRUE(IonTailOutline(bare->records[0], jd).empty());
    EXPECT_TRUE(DustTailOutline(bare->records[0], jd).empty());
}

TEST_F(HaleBoppChart, IonTailPointsAwayFromTheSunAndTheDustTailCurvesBehindTheMotion)
{
    const Sky comet = Place(engine, "Solar.Comet.no1"), sun = Place(engine, "Solar.Sun");
    const ScreenPoint head = Drawn(engine, comet);
    const ScreenPoint antiSun = Drawn(engine, Beyond(sun, comet, 3.0));
    engine.Doit("Time = UT(1997,4,2,12,0,0)");
    const ScreenPoint tomorrow = Drawn(engine, Place(engine, "Solar.Comet.no1"));
    engine.Doit("Time = UT(1997,4,1,12,0,0)");

    const std::vector<RenderLine> lines = Outlines();
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<ScreenPoint>& ion = lines[0].points;
    const std::vector<ScreenPoint>& dust = lines[1].points;
    // Both start on the drawn nucleus.
    EXPECT_NEAR(ion.front().x, head.x, 1e-6);
    EXPECT_NEAR(dust.front().y, head.y, 1e-6);
    // The ion tail lies along the great circle from the Sun through the comet, on the far side.
    EXPECT_LT(AngleBetween(head, Centroid(ion), antiSun), 1.0);
    double reach = 0;
    for (const ScreenPoint& p : ion) reach = std::max(reach, std::hypot(p.x - head.x, p.y - head.y));
    EXPECT_GT(reach, 100.0);  // several degrees at 40 px a degree
    // The dust tail leaves the anti-sun line to the side the comet comes from, and bends: its beta-max
    // edge (the first 24 points after the nucleus) is no straight line.
    const ScreenPoint d = Centroid(dust);
    auto side = [&](ScreenPoint p) { return (antiSun.x - head.x) * (p.y - head.y) - (antiSun.y - head.y) * (p.x - head.x); };
    EXPECT_GT(AngleBetween(head, d, antiSun), 3.0);
    EXPECT_LT(side(d) * side(tomorrow), 0.0);
    const ScreenPoint end = dust[24];
    double bend = 0;
    for (int i = 1; i < 24; ++i) {
        const ScreenPoint p = dust[size_t(i)];
        bend = std::max(bend, std::fabs((end.x - head.x) * (p.y - head.y) - (end.y - head.y) * (p.x - head.x)) /
                                  std::hypot(end.x - head.x, end.y - head.y));
    }
    EXPECT_GT(bend, 2.0);
}

TEST_F(HaleBoppChart, TailsTakeTheRecordsLengthsAndBetaMax)
{
    auto reach = [](const RenderLine& l) {
        double r = 0;
        for (const ScreenPoint& p : l.points) r = std::max(r, std::hypot(p.x - l.points[0].x, p.y - l.points[0].y));
        return r;
    };
    const std::vector<RenderLine> full = Outlines();
    ASSERT_EQ(full.size(), 2u);
    Load(HaleBopp("0.12", "0.20", "1.0"));
    engine.Doit("Solar.Comet.no1.Visible = TRUE");
    const std::vector<RenderLine> half = Outlines();
    ASSERT_EQ(half.size(), 2u);
    EXPECT_NEAR(reach(half[0]) / reach(full[0]), 0.5, 0.1);
    EXPECT_NEAR(reach(half[1]) / reach(full[1]), 0.5, 0.15);
    // A larger beta max: the same length is reached by younger grains, so the fan is narrower.
    Load(HaleBopp("0.25", "0.40", "3.0"));
    engine.Doit("Solar.Comet.no1.Visible = TRUE");
    const std::vector<RenderLine> light = Outlines();
    ASSERT_EQ(light.size(), 2u);
    auto width = [](const RenderLine& l) {
        const ScreenPoint h = l.points[0], e = l.points[24];
        double w = 0;
        for (const ScreenPoint& p : l.points)
            w = std::max(w, std::fabs((e.x - h.x) * (p.y - h.y) - (e.y - h.y) * (p.x - h.x)) / std::hypot(e.x - h.x, e.y - h.y));
        return w;
    };
    EXPECT_LT(width(light[1]), width(full[1]) * 0.8);
    // No lengths in the record: no tails, whatever the switches.
    Load(HaleBopp("    ", "    ", "   "));
    engine.Doit("Solar.Comet.no1.Visible = TRUE");
    EXPECT_TRUE(Outlines().empty());
}

// The painted frame (the gallery shows it too): both tails as surfaces, the name, magnitude and date, the
// track among the stars.
TEST_F(HaleBoppChart, PictureOfBothTails)
{
    engine.Doit("Star.Visible = TRUE; Constellation.Line.Visible = TRUE; CoordinatesLine.EquatorialGrid.Visible = TRUE;"
                "Solar.Comet.no1.JapaneseName.Visible = TRUE; Solar.Comet.no1.Magnitude.Visible = TRUE;"
                "Solar.Comet.no1.Date.Visible = TRUE; Solar.Comet.no1.Orbit.InTheSky.Visible = TRUE");
    const RenderSnapshot snap = Frame();
    EXPECT_EQ(snap.areas.size(), 3u);  // the ion tail, the dust tail and its brighter inner part
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintSnapshot(painter, snap);
    painter.end();
    // The tails light the sky on the side away from the Sun, and leave the sunward side dark.
    const Sky comet = Place(engine, "Solar.Comet.no1"), sun = Place(engine, "Solar.Sun");
    const ScreenPoint head = Drawn(engine, comet), tail = Drawn(engine, Beyond(sun, comet, 2.0)),
                      front = Drawn(engine, Beyond(sun, comet, -2.0));
    EXPECT_GT(image.pixelColor(int(tail.x), int(tail.y)).lightness(), 30);
    EXPECT_LT(image.pixelColor(int(front.x), int(front.y)).lightness(), 10);
    // The nucleus itself is drawn, bright, where the tails begin.
    EXPECT_GT(image.pixelColor(int(head.x), int(head.y)).lightness(), 100);
}

}  // namespace hale_bopp_test

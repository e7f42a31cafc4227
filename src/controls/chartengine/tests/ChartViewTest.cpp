// The first view: projection, the frame built from the engine, painting, and the widget's events.
#include "ChartRenderer.h"
#include "ChartWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

using namespace chart;

namespace {

RenderSnapshot Frame(ChartEngine& engine, int w = 400, int h = 300)
{
    return engine.WithLock([&](ChartExecutor& e) { return BuildSnapshot(e, w, h); });
}

const RenderMark* FindMark(const RenderSnapshot& s, const std::string& label)
{
    for (const RenderMark& m : s.marks)
        if (m.label == label) return &m;
    return nullptr;
}

}  // namespace

TEST(ChartView, ProjectionsRoundTripWithFlips)
{
    using K = ProjectionKind;
    for (K kind : {K::Zenithal, K::Gnomonic, K::Planisphere, K::Equirectangle, K::Aitoff, K::Globe})
        for (bool flip : {false, true}) {
            const ChartProjection p(kind, 30.0, 40.0, 60.0, 400, 300, true, flip, flip);
            // The centre of the chart: the view centre, or the zenith (planisphere) or the equator
            // (whole-sphere maps) at the centre's longitude.
            const double centreLat = kind == K::Planisphere ? 90.0 : kind == K::Equirectangle || kind == K::Aitoff ? 0.0 : 40.0;
            const auto centre = p.ToScreen(30.0, centreLat);
            ASSERT_TRUE(centre);
            EXPECT_NEAR(centre->x, 200.0, 1e-9) << int(kind);
            EXPECT_NEAR(centre->y, 150.0, 1e-9) << int(kind);
            for (auto [lon, lat] : {std::pair{45.0, 50.0}, std::pair{10.0, 25.0}, std::pair{359.0, 60.0}}) {
                auto s = p.ToScreen(lon, lat);
                ASSERT_TRUE(s);
                auto back = p.FromScreen(s->x, s->y);
                ASSERT_TRUE(back);
                EXPECT_NEAR(back->first, lon, 1e-6) << int(kind) << flip;
                EXPECT_NEAR(back->second, lat, 1e-6) << int(kind) << flip;
            }
        }
    // The whole-sphere maps reach both poles and the far side; the globe hides it.
    EXPECT_TRUE(ChartProjection(ProjectionKind::Aitoff, 0, 0, 360, 400, 200, false, false, false).ToScreen(179.0, -80.0));
    EXPECT_FALSE(ChartProjection(ProjectionKind::Globe, 0, 0, 180, 400, 300, false, false, false).ToScreen(180.0, 0.0));
    EXPECT_FALSE(ChartProjection(ProjectionKind::Equirectangle, 0, 0, 360, 400, 200, false, false, false).FromScreen(10, -40));
    // The chart's width spans View.Angle: a point half the angle away along the horizon sits at the edge.
    const ChartProjection z(0.0, 0.0, 120.0, 400, 300, false, true, false, false);
    EXPECT_NEAR(z.ToScreen(60.0, 0.0)->x, 400.0, 1e-6);
    // Looking south in horizontal coordinates, west (azimuth 90) is to the right; higher is up.
    EXPECT_GT(z.ToScreen(10.0, 0.0)->x, 200.0);
    EXPECT_LT(z.ToScreen(0.0, 10.0)->y, 150.0);
}

TEST(ChartView, HorizontalFrameHasGridHorizonCompassAndMarkers)
{
    ChartEngine engine;
    engine.Doit("Time = UT(2024,6,21,12,0,0); View.Mode = Mode(HRZ); View.Center = Hrz(0, 20); View.Angle = 120;"
                "CoordinatesLine.AltAzimuthGrid.Visible = TRUE; FieldOfView.Visible = TRUE; FieldOfView.Angle = 10;"
                "AngleOfField.Visible = TRUE; AngleOfField.Roll = 30;"
                "Star.Visible = FALSE; Milkyway.Visible = FALSE; DeepSky.Mark.Visible = FALSE");  // sky and ground only
    const RenderSnapshot snap = Frame(engine);
    EXPECT_GT(snap.lines.size(), 10u);
    EXPECT_GT(snap.ground.size(), 100u);
    EXPECT_GT(snap.groundHole.size(), 100u);  // the ground is the ring below the horizon
    const RenderMark* south = FindMark(snap, "S");
    ASSERT_TRUE(south);
    EXPECT_NEAR(south->at.x, 200.0, 1.0);                 // straight ahead
    EXPECT_NEAR(south->at.y, 150.0 + 20.0 * 400 / 120, 1.0);  // 20 degrees below the centre
    bool circle = false, frame = false;
    for (const RenderMark& m : snap.marks) {
        if (m.shape == RenderMark::Circle && m.reference == "FieldOfView") circle = std::fabs(m.radius - 5 * 400.0 / 120) < 1e-6;
        if (m.shape == RenderMark::Frame && m.reference == "AngleOfField") frame = m.rollDeg == 30.0 && m.radius > m.halfHeight;
    }
    EXPECT_TRUE(circle);
    EXPECT_TRUE(frame);

    // Painted: the ground is darker grey-green below the horizon, the sky black above.
    QImage image(400, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintSnapshot(painter, snap);
    painter.end();
    auto blackShare = [&image](int y0, int y1) {
        int black = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < image.width(); ++x) black += image.pixelColor(x, y) == QColor(0, 0, 0);
        return double(black) / (image.width() * (y1 - y0));
    };
    EXPECT_GT(blackShare(0, 20), 0.6);   // sky (grid lines aside)
    EXPECT_LT(blackShare(280, 300), 0.2);  // ground
}

TEST(ChartView, TelescopeMarkerAndBodiesSitWhereTheEngineSaysTheyAre)
{
    ChartEngine engine;
    engine.Doit("Time = UT(2024,6,21,12,0,0); View.Mode = Mode(EQT); View.Angle = 20;"
                "View.Center = EQT(6.752477,-16.716116); TelescopePos = EQT(6.752477,-16.716116);"
                "TelescopePos.Visible = TRUE; TelescopePos.Color = RGB(253,0,0); TelescopePos.AngleOfField.Visible = FALSE");
    const RenderSnapshot snap = Frame(engine);
    const RenderMark* sirius = FindMark(snap, "シリウス");
    ASSERT_TRUE(sirius);
    EXPECT_NEAR(sirius->at.x, 200.0, 0.5);
    EXPECT_NEAR(sirius->at.y, 150.0, 0.5);
    QImage image(400, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintSnapshot(painter, snap);
    painter.end();
    EXPECT_EQ(image.pixelColor(200 + 5, 150), QColor(253, 0, 0));  // the crosshair's arms
    EXPECT_EQ(image.pixelColor(200, 150 - 5), QColor(253, 0, 0));
    EXPECT_EQ(engine.Doit("? TelescopePos.OnScreen"), "TRUE");
    // In equatorial mode east (larger right ascension) is to the left.
    engine.Doit("TelescopePos = EQT(7.0,-16.716116)");
    for (const RenderMark& m : Frame(engine).marks) {
        if (m.shape == RenderMark::Crosshair) {
            EXPECT_LT(m.at.x, 200.0);
        }
    }
    engine.Doit("TelescopePos = EQT(12,40)");
    EXPECT_EQ(engine.Doit("? TelescopePos.OnScreen"), "FALSE");
}

TEST(ChartView, WidgetPaintsRaisesEventsAndPicks)
{
    struct Sink : IChartEventSink {
        std::vector<std::string> events;
        void OnDrawing() override { events.push_back("Drawing"); }
        void OnReDraw() override { events.push_back("ReDraw"); }
        void OnClickData(const std::string& r) override { events.push_back("Click " + r); }
        void OnMouseMove(short, short, long, long) override { events.push_back("Move"); }
    } sink;
    ChartEngine engine;
    engine.AddEventSink(&sink);
    ChartWidget widget(engine);
    widget.resize(400, 300);
    widget.show();
    engine.Doit("Time = UT(2024,6,21,12,0,0); View.Mode = Mode(EQT); View.Angle = 20; View.Center = Star.NoH32349; Show Velar");
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    ASSERT_GE(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[sink.events.size() - 2], "Drawing");
    EXPECT_EQ(sink.events.back(), "ReDraw");
    EXPECT_FALSE(widget.LastFrame().marks.empty());

    sink.events.clear();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 150), QPointF(200, 150), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(201, 151), QPointF(201, 151), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QApplication::sendEvent(&widget, &release);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(sink.events, (std::vector<std::string>{"Click Star.NoH32349"}));
    EXPECT_EQ(engine.Doit("? ClickData.Object"), "Star.NoH32349");
    EXPECT_NEAR(std::stod(engine.Doit("? ClickData.Mark.Position.RA")), 6.75, 0.01);

    // Empty sky with ClickData.Constellation: the point itself.
    engine.Doit("Star.Visible = FALSE; DeepSky.Mark.Visible = FALSE; Constellation.JapaneseName.Visible = FALSE; Show Velar");
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    sink.events.clear();
    QMouseEvent press2(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release2(QEvent::MouseButtonRelease, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press2);
    QApplication::sendEvent(&widget, &release2);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].rfind("Click Equatorial(", 0), 0u);
    engine.RemoveEventSink(&sink);

    // The animation steps the time while it plays (the widget polls at the interval).
    engine.Doit("Time.JD = 2460000; Animation.Interval = 50; Animation.Step = 3600; Play Velar");
    QElapsedTimer clock;
    clock.start();
    // Waited for, however late a loaded machine serves the widget's timer; a minute without a step is a hang.
    while (clock.elapsed() < 60000 && engine.Doit("? Time.JD") == "2460000") QApplication::processEvents();
    engine.Doit("Stop Velar");
    EXPECT_GT(std::stod(engine.Doit("? Time.JD")), 2460000.0);
}

TEST(ChartView, TheMoonShowsItsPhaseWithTheBrightLimbTowardsTheSun)
{
    // Tokyo: a three-day crescent low in the west after sunset, and a gibbous moon a week later; the view
    // is centred on the Moon, where every great circle through it is a straight line on the chart (without
    // refraction, which bends the sky near the horizon).
    struct Case {
        const char* time;
        const char* flips;
        bool crescent;
    } cases[] = {{"UT(2025,1,2,9,30,0)", "FALSE; View.Flip.Vertical = FALSE", true},
                 {"UT(2025,1,2,9,30,0)", "TRUE; View.Flip.Vertical = FALSE", true},
                 {"UT(2025,1,2,9,30,0)", "TRUE; View.Flip.Vertical = TRUE", true},
                 {"UT(2025,1,10,12,0,0)", "FALSE; View.Flip.Vertical = FALSE", false}};
    for (const Case& c : cases) {
        ChartEngine engine;
        engine.Doit(std::string("Location = location(139.7, 35.7, 0); Time = ") + c.time +
                    "; View.AtmosphericRefraction = FALSE; View.Mode = Mode(HRZ); View.Center = Solar.Moon; View.Angle = 3;"
                    "View.Flip.Horizontal = " + c.flips +
                    "; Star.Visible = FALSE; Milkyway.Visible = FALSE; DeepSky.Mark.Visible = FALSE");
        SCOPED_TRACE(std::string(c.time) + " flip " + c.flips);
        const RenderSnapshot snap = Frame(engine, 400, 300);
        const RenderMark *moon = nullptr, *sun = nullptr;
        for (const RenderMark& m : snap.marks) {
            if (m.reference == "Solar.Planet.Earth.Satellite.Moon") moon = &m;
            if (m.reference == "Solar.Sun") sun = &m;
        }
        ASSERT_TRUE(moon && sun);
        ASSERT_EQ(moon->shape, RenderMark::Moon);
        const double lit = std::stod(engine.Doit("? Solar.Moon.PhysicalTable.K"));
        EXPECT_NEAR(moon->litFraction, lit, 1e-6);
        EXPECT_EQ(lit < 0.5, c.crescent);
        const double toSun = std::atan2(sun->at.y - moon->at.y, sun->at.x - moon->at.x) * 180.0 / M_PI;
        EXPECT_NEAR(std::remainder(moon->brightLimbDeg - toSun, 360.0), 0.0, 1.0);
        // Painted: the limb towards the Sun is lit, the opposite limb dark (earthshine), the middle lit only
        // past half.
        QImage image(snap.width, snap.height, QImage::Format_RGB32);
        QPainter painter(&image);
        PaintSnapshot(painter, snap);
        painter.end();
        const double a = moon->brightLimbDeg * M_PI / 180.0, r = moon->radius;
        ASSERT_GT(r, 20.0);
        auto brightness = [&](double along) {
            return qGray(image.pixel(int(moon->at.x + along * r * std::cos(a)), int(moon->at.y + along * r * std::sin(a))));
        };
        EXPECT_GT(brightness(0.92), 150) << "bright limb";
        EXPECT_LT(brightness(-0.92), 80) << "dark limb";
        if (c.crescent) EXPECT_LT(brightness(0.0), 80) << "middle";
        else EXPECT_GT(brightness(0.0), 150) << "middle";
    }
}

// A name that would cover a compass letter gives way to it: the horizon's letters are placed first.
TEST(ChartView, CompassLettersArePlacedBeforeNames)
{
    ChartEngine engine;
    engine.Doit("Time = UT(2024,6,21,12,0,0); View.Mode = Mode(HRZ); View.Center = Hrz(45, 10); View.Angle = 120");
    RenderSnapshot snap = Frame(engine);
    const RenderMark* west = FindMark(snap, "W");
    ASSERT_TRUE(west);
    // A bright star's name right on the W, drawn (and ranked) as the stars are.
    RenderMark star;
    star.shape = RenderMark::Disc;
    star.at = {west->at.x - 1.0, west->at.y + 1.0};
    star.radius = 1.0;
    star.label = "Betelgeuse Betelgeuse";
    star.labelSize = 10;
    star.reference = "Star.No1";
    star.pickRank = 20;
    snap.marks.insert(snap.marks.begin(), star);
    QImage device(400, 300, QImage::Format_RGB32);
    bool w = false;
    for (const PlacedLabel& l : PlaceLabels(snap, QFont(), &device)) w = w || l.text == "W";
    EXPECT_TRUE(w);
}

// The Sun's apparent diameter of the date, in degrees as the Moon's: its semi-diameter is 16'16" at the
// perihelion and 15'44" at the aphelion (the almanacs' values), and the disc is drawn that size.
TEST(ChartView, TheSunsDiameterIsThatOfTheDate)
{
    ChartEngine engine;
    const struct {
        const char* time;
        double semiDiameterArcsec;
    } cases[] = {{"Time = UT(2024,1,3,0,0,0)", 16 * 60 + 16}, {"Time = UT(2024,7,5,0,0,0)", 15 * 60 + 44}};
    for (const auto& c : cases) {
        engine.Doit(c.time);
        const double dm = std::atof(engine.Doit("? Solar.Sun.Dm").c_str());
        EXPECT_NEAR(dm / 2.0 * 3600.0, c.semiDiameterArcsec, 1.0) << c.time;
        engine.Doit("View.Mode = Mode(EQT); View.Angle = 2; View.Center = Solar.Sun");
        const RenderSnapshot snap = Frame(engine);
        const RenderMark* sun = nullptr;
        for (const RenderMark& m : snap.marks)
            if (m.reference == "Solar.Sun") sun = &m;
        ASSERT_TRUE(sun) << c.time;
        EXPECT_NEAR(sun->radius, dm / 2.0 * 400.0 / 2.0, 0.05) << c.time;
    }
}

// A view centred on either pole of its system, in every system, draws the sky of a view a hundredth of a
// degree away (every star within a pixel of its place there), with the telescope marker; so does a view on
// the pole of J2000 where a parked mount points.
TEST(ChartView, AViewOnAPoleDrawsTheSkyBesideIt)
{
    ChartEngine engine;
    engine.Doit("Time = UT(2024,6,21,12,0,0); View.Angle = 60; Star.Name.Visible = FALSE; TelescopePos.Visible = TRUE");
    struct Drawn {
        std::map<std::string, ScreenPoint> stars;
        int telescope = 0;
    };
    auto draw = [&](const std::string& centre) {
        engine.Doit("View.Center = " + centre);
        Drawn d;
        for (const RenderMark& m : Frame(engine).marks) {
            if (m.reference.compare(0, 5, "Star.") == 0) d.stars[m.reference] = m.at;
            if (m.shape == RenderMark::Crosshair) ++d.telescope;
        }
        return d;
    };
    auto compare = [&](const std::string& at, const std::string& beside) {
        // The telescope where the view's centre is.
        engine.Doit("View.Center = " + at);
        engine.Doit("TelescopePos = EQT(" + engine.Doit("? View.Center.Position.RA") + "," +
                    engine.Doit("? View.Center.Position.Dec") + ")");
        const Drawn pole = draw(at), near = draw(beside);
        EXPECT_GT(near.stars.size(), 5u) << beside;
        EXPECT_NEAR(double(pole.stars.size()), double(near.stars.size()), 1.0) << at;
        int moved = 0;
        double most = 0.0;
        for (const auto& [ref, p] : near.stars) {
            auto it = pole.stars.find(ref);
            if (it == pole.stars.end()) continue;
            const double d = std::hypot(it->second.x - p.x, it->second.y - p.y);
            most = std::max(most, d);
            if (d > 1.0) ++moved;
        }
        EXPECT_EQ(moved, 0) << at << ", by up to " << most << " px";
        EXPECT_EQ(pole.telescope, 1) << at;
        EXPECT_EQ(near.telescope, 1) << beside;
    };
    const struct {
        const char* mode;
        const char* constructor;
        double hours;  // the constructor's longitude unit
    } systems[] = {{"Mode(HRZ)", "Hrz", 1}, {"Mode(EQT)", "EQT_DATE", 15}, {"Mode(ECL)", "Ecl", 1}, {"Mode(GAL)", "Gal", 1}};
    for (const auto& s : systems) {
        engine.Doit(std::string("View.Mode = ") + s.mode);
        for (double pole : {90.0, -90.0}) {
            char at[64], beside[64];
            std::snprintf(at, sizeof at, "%s(%g, %.2f)", s.constructor, 30.0 / s.hours, pole);
            std::snprintf(beside, sizeof beside, "%s(%g, %.2f)", s.constructor, 30.0 / s.hours,
                          pole - std::copysign(0.01, pole));
            compare(at, beside);
        }
    }
    // The poles of J2000 in the view of date: the same centre given in the view's own system.
    engine.Doit("View.Mode = Mode(EQT)");
    for (const char* pole : {"EQT(2, 90)", "EQT(2, -90)"}) {
        engine.Doit(std::string("View.Center = ") + pole);
        const std::string ra = engine.Doit("? View.Center.Position.EQT_DATE.RA");
        const std::string dec = engine.Doit("? View.Center.Position.EQT_DATE.Dec");
        ASSERT_FALSE(ra.empty() || dec.empty());
        compare(pole, "EQT_DATE(" + ra + "," + dec + ")");
    }
}

// The solar-system view: the Sun in the middle, the planets where they are in space seen from the north
// ecliptic pole, View.Angle astronomical units across the width, each with its orbit. The Earth stands
// opposite the Sun's geocentric longitude at the Sun's distance; Mars at its heliocentric distance.
TEST(ChartView, TheSolarSystemViewDrawsTheSunPlanetsAndOrbitsInSpace)
{
    ChartEngine engine;
    engine.Doit("Time = UT(2024,6,21,12,0,0); View.Projection = SolarSystem; View.Angle = 4");
    const RenderSnapshot snap = Frame(engine, 400, 300);
    const double perAu = 400.0 / 4.0;
    auto mark = [&](const std::string& ref) -> const RenderMark* {
        for (const RenderMark& m : snap.marks)
            if (m.reference == ref) return &m;
        return nullptr;
    };
    const RenderMark* sun = mark("Solar.Sun");
    ASSERT_TRUE(sun);
    EXPECT_NEAR(sun->at.x, 200.0, 1e-9);
    EXPECT_NEAR(sun->at.y, 150.0, 1e-9);
    for (const RenderMark& m : snap.marks) EXPECT_NE(m.reference.compare(0, 5, "Star."), 0) << "no stars in space";

    const RenderMark* earth = mark("Solar.Planet.Earth");
    ASSERT_TRUE(earth);
    const double dx = earth->at.x - 200.0, dy = 150.0 - earth->at.y;
    const double sunLambda = std::atof(engine.Doit("? Solar.Sun.Position.Lambda").c_str());
    const double sunAu = std::atof(engine.Doit("? Solar.Sun.TopocentricDistance").c_str());
    double apart = std::fmod(std::atan2(dy, dx) * 180.0 / M_PI - (sunLambda + 180.0) + 720.0, 360.0);
    if (apart > 180.0) apart -= 360.0;
    EXPECT_NEAR(apart, 0.0, 0.1);
    EXPECT_NEAR(std::hypot(dx, dy) / perAu, sunAu, 0.001);

    const RenderMark* mars = mark("Solar.Planet.Mars");
    ASSERT_TRUE(mars);
    const double marsAu = std::atof(engine.Doit("? Solar.Planet.Mars.HelioCentricDistance").c_str());
    EXPECT_NEAR(std::hypot(mars->at.x - 200.0, mars->at.y - 150.0) / perAu, marsAu, 0.02);  // its latitude aside
    // An orbit per planet shown, Earth's a near circle of 1 AU round the Sun.
    EXPECT_GE(snap.lines.size(), 9u);
    bool earthOrbit = false;
    for (const RenderLine& l : snap.lines) {
        double lo = 1e9, hi = 0;
        for (const ScreenPoint& p : l.points) {
            const double r = std::hypot(p.x - 200.0, p.y - 150.0) / perAu;
            lo = std::min(lo, r), hi = std::max(hi, r);
        }
        earthOrbit = earthOrbit || (lo > 0.98 && hi < 1.02 && l.points.size() > 50);
    }
    EXPECT_TRUE(earthOrbit);
}

namespace {

// Contrast of two colours by their relative luminance (sRGB), 1 to 21, as measured for text on screens.
double SkyContrast(const ChartColor& a, const ChartColor& b)
{
    const auto luminance = [](const ChartColor& c) {
        const auto lin = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// 空の明るさ by day and at dusk: every line, label and symbol in its default colour keeps 3:1 against the sky
// the chart paints under it; a colour chosen in the settings is drawn as chosen, however it reads.
TEST(ChartView, DefaultLabelsAndLinesReadOnTheDaySky)
{
    ChartEngine engine;
    const std::string view =
        "Location = location(139.7, 35.7, 0); View.Mode = Mode(HRZ); View.Projection = Zenithal; View.Center = Hrz(0, 45);"
        " View.Angle = 180; Skylight.Visible = TRUE; Constellation.Line.Visible = TRUE; Constellation.Name.Visible = TRUE;"
        " CoordinatesLine.AltAzimuthGrid.Visible = TRUE; CoordinatesLine.Ecliptic.Visible = TRUE";
    const struct {
        const char* time;
        ChartColor sky;
    } skies[] = {{"Time = UT(2024,10,1,3,0,0)", {60, 110, 190}}, {"Time = UT(2024,10,1,8,50,0)", {30, 50, 110}},
                 {"Time = UT(2024,10,1,9,15,0)", {12, 20, 60}}};
    for (const auto& s : skies) {
        SCOPED_TRACE(s.time);
        engine.Doit(view + "; " + s.time);
        const RenderSnapshot snap = Frame(engine, 800, 600);
        ASSERT_EQ(snap.background, s.sky);
        int lines = 0, labels = 0;
        for (const RenderLine& l : snap.lines) {
            ++lines;
            EXPECT_GE(SkyContrast(l.color, snap.background), 3.0) << FormatColor(l.color);
        }
        for (const RenderMark& m : snap.marks) {
            if (m.labelSize <= 0 || m.label.empty()) continue;
            ++labels;
            EXPECT_GE(SkyContrast(m.labelColor, snap.background), 3.0) << m.label << " " << FormatColor(m.labelColor);
            if (m.radius > 0.0 && m.shape != RenderMark::Disc && m.shape != RenderMark::Moon)
                EXPECT_GE(SkyContrast(m.color, snap.background), 3.0) << m.label << "'s symbol " << FormatColor(m.color);
        }
        EXPECT_GT(lines, 20);
        EXPECT_GT(labels, 20);
    }
    // The user's own colour, close to the sky's, stays as chosen.
    engine.Doit(view + "; Time = UT(2024,10,1,3,0,0); Constellation.Line.Color = RGB(70,110,180)");
    const RenderSnapshot snap = Frame(engine, 800, 600);
    int chosen = 0;
    for (const RenderLine& l : snap.lines) chosen += l.color == ChartColor{70, 110, 180};
    EXPECT_GT(chosen, 10);
}

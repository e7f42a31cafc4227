// The engine as the program drives it: replies, special properties, the program's own sequences,
// malformed statements, events and threads.
#include "ChartEngine.h"
#include "ChartQuote.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace chart;

namespace {

// Keeps the events as plain strings in arrival order, so a test can compare a whole sequence and
// catch an extra or missing event. When engine is set, the ReDraw handler also sends a query back
// to it and stores the reply.
struct RecordingSink : IChartEventSink {
    std::vector<std::string> events;
    ChartEngine* engine = nullptr;
    std::string replyInHandler;
    void OnDrawing() override { events.push_back("Drawing"); }
    void OnReDraw() override
    {
        events.push_back("ReDraw");
        if (engine) replyInHandler = engine->Doit("? View.Angle");  // handlers may call Doit
    }
    void OnEndOfScript() override { events.push_back("EndOfScript"); }
    void OnClickData(const std::string& ref) override { events.push_back("ClickData " + ref); }
};

// Events reach a sink only while the Qt event loop runs, so tests call this after Doit. Several
// passes give work queued by one handler a turn as well.
void Pump()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace

TEST(ChartEngine, RepliesJoinQueriesOnlyAndKeepEmptyOnes)
{
    ChartEngine engine;
    // Four queries and one assignment give four fields: the assignment adds no field, while the
    // unknown path adds an empty one, hence the double semicolon in 120;90;;TRUE.
    EXPECT_EQ(engine.Doit("? View.Angle; View.Angle = 90 ; ? View.Angle;? No.Such.Path;? Star.Visible"),
              "120;90;;TRUE");
    EXPECT_EQ(engine.Doit(""), "");
    EXPECT_EQ(engine.Doit("; Show Velar;"), "");
    // A single query with an empty answer looks the same as a text without queries: no separator
    // is written for one field.
    EXPECT_EQ(engine.Doit("? "), "");
    // A comment ends at the next semicolon, not at the end of the text, so the query after it
    // still runs and finds the 90 assigned above.
    EXPECT_EQ(engine.Doit("// a comment; ? View.Angle"), "90");
}

TEST(ChartEngine, MalformedStatementsChangeNothingButOthersRun)
{
    ChartEngine engine;
    // The whole state is kept as a script, so a side effect of a bad statement on some other
    // property in it would show at the end.
    const std::string before = engine.WithLock([](ChartExecutor& e) { return e.StateScript(); });
    // The list mixes values that do not parse, numbers that overflow or fall outside their range,
    // wrong argument counts, unknown objects, a missing quote, arithmetic on non-numbers and
    // properties that can be read but not assigned.
    const std::string bad[] = {
        "View.Angle = abc", "View.Angle = 1e999", "View.Angle = nan", "Star.Visible = maybe",
        "View.Angle.Maximum = 10", "Constellation.Count = 3", "Star.Catalog = Nonsense", "Time = UT(2024,2,30,0,0,99)",
        "TelescopePos.Color = RGB(1,2)", "View.Center = Hrz(0, 95)", "View.Center = Solar.Planet.Vulcan",
        "AngleOfField.Camera = unquoted", "Star.Visible += 1", "View.Projection -= 1", "ClickData.Object = Nowhere.Land",
        "Location = location(1,2)", "Location = location(0, 100, 0)", "View.Mode = Mode(XYZ)",
        "Solar.Comet.no99999.Visible = TRUE", "Play Blink(Solar.Nothing)", "Init ADF.#41",
        "AngleOfField.Camera = \"" + std::string(300, 'x') + "\"",
    };
    for (const std::string& s : bad) {
        // The good assignment shares a text with the bad statement, which shows that a failure
        // skips one statement and not the rest.
        EXPECT_EQ(engine.Doit(s + "; Star.Brightness = 2"), "") << s;
        // The query runs before the reset, so it replies 2. The reset to 1 makes the next round
        // start afresh and lets the final state match the first one.
        EXPECT_EQ(engine.Doit("? Star.Brightness; Star.Brightness = 1"), "2") << s;
    }
    EXPECT_EQ(engine.WithLock([](ChartExecutor& e) { return e.StateScript(); }), before);
    // The error outlives the successful statements that ran after the last bad one.
    EXPECT_FALSE(engine.Doit("? Engine.LastError").empty());
    // A text of this length is refused as a whole: even its query gives no reply, and the next
    // line shows that the angle stayed at 120.
    EXPECT_EQ(engine.Doit(std::string(70000, ' ') + "View.Angle = 10; ? View.Angle"), "");
    EXPECT_EQ(engine.Doit("? View.Angle"), "120");
}

TEST(ChartEngine, StarLimitIsOneChoiceThatMacrosReplay)
{
    ChartEngine engine;
    // A macro recorded in automatic mode, then one recorded in fixed mode.
    engine.Doit("Star.AutoMagnitudeLimit = TRUE");
    // Turning the fixed limit off agrees with the automatic mode just set, so the second statement
    // of the macro must not undo the first.
    engine.Doit("Star.FixedMagnitudeLimit = FALSE");
    EXPECT_EQ(engine.Doit("? Star.AutoMagnitudeLimit; ? Star.FixedMagnitudeLimit"), "TRUE;FALSE");
    engine.Doit("Star.AutoMagnitudeLimit = FALSE");
    engine.Doit("Star.FixedMagnitudeLimit = TRUE");
    EXPECT_EQ(engine.Doit("? Star.AutoMagnitudeLimit; ? Star.FixedMagnitudeLimit"), "FALSE;TRUE");
    // Only one of the pair is assigned here, and the other must follow as its opposite.
    engine.Doit("Star.AutoMagnitudeLimit = TRUE");
    EXPECT_EQ(engine.Doit("? Star.FixedMagnitudeLimit"), "FALSE");
    // The toolbar steps the limit by 0.2 and the range clamps.
    engine.Doit("Star.AutoMagnitudeLimit.Minimum += 0.200000");
    EXPECT_EQ(engine.Doit("? Star.AutoMagnitudeLimit.Minimum"), "8.2");
    engine.Doit("Star.AutoMagnitudeLimit.Minimum += 100");
    EXPECT_EQ(engine.Doit("? Star.AutoMagnitudeLimit.Minimum"), "17.2");
    // 17.2 - 0.2 = 17 shows that the clamped value was stored. Had the sum 108.2 been kept and
    // clamped only on reading, the reply would still be 17.2.
    engine.Doit("Star.AutoMagnitudeLimit.Minimum -= 0.2");
    EXPECT_EQ(engine.Doit("? Star.AutoMagnitudeLimit.Minimum"), "17");
}

TEST(ChartEngine, DeepSkyLabelCascadesToCataloguesAndKinds)
{
    ChartEngine engine;
    // One kind and one catalogue are switched off first, so the assignment to the parent has
    // something to overwrite in both groups.
    engine.Doit("DeepSky.Galaxy.Mark.Visible = FALSE; DeepSky.NGC.Mark.Visible = FALSE");
    engine.Doit("DeepSky.Mark.Visible = TRUE");
    EXPECT_EQ(engine.Doit("? DeepSky.Galaxy.Mark.Visible;? DeepSky.NGC.Mark.Visible;? DeepSky.Galaxy.Name.Visible"),
              "TRUE;TRUE;TRUE");
    // Names and marks cascade apart: the names go off below while the IC marks stay on.
    engine.Doit("DeepSky.Name.Visible = FALSE");
    EXPECT_EQ(engine.Doit("? DeepSky.IC.Name.Visible;? DeepSky.SupernovaRemnant.Name.Visible;? DeepSky.IC.Mark.Visible"),
              "FALSE;FALSE;TRUE");
}

TEST(ChartEngine, ViewModeCentreAndTelescope)
{
    ChartEngine engine;
    EXPECT_EQ(engine.Doit("? View.Mode"), "Mode(HRZ)");
    engine.Doit("View.Projection = Gnomonic");
    // Gnomonic with the present coordinates matches no named mode, so View.Mode is empty although
    // the view is valid. The largest angle comes from the projection.
    EXPECT_EQ(engine.Doit("? View.Mode;? View.Zooming;? View.Angle.Maximum"), ";TRUE;120");
    // Assigning a mode sets the projection and the coordinate system together, and the mode can
    // then be read back.
    engine.Doit("View.Mode = Mode(EQT)");
    EXPECT_EQ(engine.Doit("? View.Projection;? View.Coordinate;? View.Mode"), "Zenithal;EquatorialDateMean;Mode(EQT)");
    // The projection is assigned before the angle because the clamp uses the projection in force
    // at that moment: 400 becomes 360 here and 180 under Zenithal below.
    engine.Doit("View.Projection = aitof; View.Angle = 400");
    EXPECT_EQ(engine.Doit("? View.Zooming;? View.Angle"), "FALSE;360");
    engine.Doit("View.Projection = Zenithal; View.Angle = 400");
    EXPECT_EQ(engine.Doit("? View.Angle"), "180");

    // Without refraction the altitudes are purely geometric. The star in the second centre keeps
    // azimuth 10 while the altitude moves from 30 to 50.
    engine.Doit("View.AtmosphericRefraction = FALSE; View.Center = Hrz(10, 30); View.Center = Hrz(*, 50)");
    EXPECT_EQ(engine.Doit("? View.Center.Position.Azimuth;? View.Center.Position.Altitude"), "10;50");
    // Azimuth wraps into the circle, -90 + 360 = 270, where an altitude beyond its range is
    // refused.
    engine.Doit("View.Center = Hrz(-90, *)");
    EXPECT_EQ(engine.Doit("? View.Center.Position.Azimuth;? View.Center.Position.Altitude"), "270;50");
    EXPECT_EQ(engine.Doit("? View.Center").substr(0, 4), "EQT(");  // read back in J2000
    // "*" in another system keeps that component of the present centre, converted.
    engine.Doit("View.Center = EQT(6, 20); View.Center = Hrz(*, 10); View.Center = EQT(*, 20)");
    EXPECT_NEAR(std::stod(engine.Doit("? View.Center.Position.Dec")), 20.0, 1e-6);
    engine.Doit("TelescopePos = EQT(5.588139, -5.391111) ; Show Velar");
    // The telescope position is taken as coordinates, so the centre reads back as numbers. A
    // centre set to the Moon further down reads back as an object reference instead.
    engine.Doit("View.Center = TelescopePos");
    EXPECT_EQ(engine.Doit("? View.Center"), "EQT(5.588139,-5.391111)");
    EXPECT_EQ(engine.Doit("? TelescopePos.Position.RA;? TelescopePos.position.DEC"), "5.588139;-5.391111");
    // Right ascension wraps at 24 hours, 25.5 - 24 = 1.5, and the star keeps the old declination.
    engine.Doit("TelescopePos = EQT(25.5, *)");
    EXPECT_EQ(engine.Doit("? TelescopePos"), "EQT(1.500000,-5.391111)");
    // Solar.Moon is a short form; the reply gives the full path of the same object.
    engine.Doit("View.Center = Solar.Moon; View.Center.Track = TRUE");
    EXPECT_EQ(engine.Doit("? View.Center"), "Solar.Planet.Earth.Satellite.Moon");
    EXPECT_EQ(engine.Doit("? Equatorial(5.5,-5.25).Position.RA;? eqt(5.5,-5.25).position.Declination"), "5.5;-5.25");
}

TEST(ChartEngine, TimeSiteAndQueryFunctions)
{
    ChartEngine engine;
    // The zone must be set before the local time is read: 12:30:05 UT plus 9 hours is 21:30:05.
    engine.Doit("Time.Timezone = 9; Time = UT(2024,5,12,12,30,5) ; Show Velar");
    EXPECT_EQ(engine.Doit("? LST(Time)"), "LST AD2024/05/12 21:30:05");
    EXPECT_EQ(engine.Doit("? UT(Time);? LST(Time.Year);? LST(Time.Hour);? Time.Hour;? Time.Second"),
              "UT AD2024/05/12 12:30:05;2024;21;21;5");
    // Local midnight in zone 9 is 15:00 UT on the day before. Changing the zone afterwards leaves
    // that instant alone, so zone 0 shows day 31 and hour 15.
    engine.Doit("Time = LST(2024,1,1,0,0,0); Time.Timezone = 0");
    EXPECT_EQ(engine.Doit("? Time.Day;? Time.Hour"), "31;15");  // the zone tells how to read the time only
    engine.Doit("Time.JD = 2451545");
    EXPECT_EQ(engine.Doit("? Time.JD;? UT(Time)"), "2451545;UT AD2000/01/01 12:00:00");
    // The seventh argument is a zone offset to subtract: 21:00 - 9 h = 12:00 UT, the instant of
    // the Julian date above.
    engine.Doit("Time = UT(2000,1,1,21,0,0,9.0)");
    EXPECT_EQ(engine.Doit("? Time.JD"), "2451545");

    engine.Doit("Location = location(139.5, 35.25, 40)");
    EXPECT_EQ(engine.Doit("? Location.Longitude;? Location.Latitude;? Location.Altitude;? Location.Height;? Location"),
              "139.5;35.25;40;40;location(139.500000, 35.250000, 40.000000)");
}

TEST(ChartEngine, DefaultsAndInitialize)
{
    ChartEngine engine;
    // Keys match in any case. The entry whose value carries a second statement is not applied, so
    // ClickData.Constellation stays TRUE, and neither it nor the key with a space stops the good
    // entries.
    engine.SetStoredDefaults({{"location", "location(10.000000, 20.000000, 30.000000)"},
                              {"time.timezone", "2.000000"},
                              {"Milkyway.Image.Brightness", "2.5"},
                              {"ClickData.Constellation", "FALSE; Save Velar,\"/tmp/x.crs\""},
                              {"Bad Path", "1"}});
    engine.Doit("Default Star.Name.Size = 20; Default View.Angle = 60");
    EXPECT_EQ(engine.Doit("? Star.Name.Size;? View.Angle"), "12;120");  // defaults do not change the value
    // These changes give Initialize something to undo. Star.Visible has no stored default and
    // returns to TRUE, while the telescope position and the clicked object become empty, which
    // gives the two empty fields at the end of the reply.
    engine.Doit("Star.Visible = FALSE; TelescopePos = EQT(1,2); ClickData.Object = Solar.Sun; Init Measure");
    engine.Doit("Initialize Velar");
    EXPECT_EQ(engine.Doit("? Star.Visible;? Star.Name.Size;? View.Angle;? Location.Longitude;? Time.Timezone;"
                          "? Milkyway.Image.Brightness;? ClickData.Constellation;? TelescopePos;? ClickData.Object"),
              "TRUE;20;60;10;2;2.5;TRUE;;");
}

TEST(ChartEngine, ClickDataLookupAndObjects)
{
    ChartEngine engine;
    engine.Doit("ClickData.Object = Equatorial(5.588139,-5.391111)");
    EXPECT_EQ(engine.Doit("? ClickData.Object;? ClickData.Position.Ra;? ClickData.Position.Dec"),
              "Equatorial(5.588139,-5.391111);5.588139;-5.391111");
    engine.Doit("ClickData.Object = solar.moon");
    EXPECT_EQ(engine.Doit("? ClickData.Object"), "Solar.Planet.Earth.Satellite.Moon");
    // The Moon moves with the time, so the two replies are compared with each other and not with a
    // fixed number.
    EXPECT_EQ(engine.Doit("? ClickData.Position.Ra"), engine.Doit("? Solar.Moon.Position.RA"));
    engine.Doit("ClickData.Object = \"\"");
    EXPECT_EQ(engine.Doit("? ClickData.Object"), "");

    // The search word is in full-width small letters, so a match needs both width and case to be
    // folded.
    engine.Doit("Lookup = \"ｏｒｉｏｎ\"");
    EXPECT_EQ(engine.Doit("? Lookup.Count;? Lookup.No1.Object;? Lookup.No2.Object"),
              "2;Constellation.Ori;meteor.swarm.Orionids.radiant");  // exact match first, then prefixes
    engine.Doit("Lookup = \"木星\"");
    EXPECT_EQ(engine.Doit("? Lookup.No1.Object;? Lookup.No1.Name"), "Solar.Planet.Jupiter;木星");
    engine.Doit("Lookup = \"Ca\"");  // prefix matches
    EXPECT_GE(std::stoi(engine.Doit("? Lookup.Count")), 5);
    // Every reference the engine hands out can be pasted into a statement unquoted.
    for (const char* prefix : {"S", "M", "ア", "C"}) {
        engine.Doit(std::string("Lookup = \"") + prefix + "\"");
        const int count = std::stoi(engine.Doit("? Lookup.Count"));
        // Results are numbered from 1. Each reference must come back unchanged after being
        // assigned, so the list has to hand out full paths and not short forms.
        for (int i = 1; i <= count; ++i) {
            const std::string ref = engine.Doit("? Lookup.No" + std::to_string(i) + ".Object");
            EXPECT_TRUE(ChartIsObjectRef(ref)) << ref;
            EXPECT_EQ(engine.Doit("ClickData.Object = " + ref + "; ? ClickData.Object"), ref);
        }
    }
    engine.Doit("Lookup = \"zzzz\"");
    EXPECT_EQ(engine.Doit("? Lookup.Count;? Lookup.No1.Object"), "0;");

    // A constellation can be addressed by abbreviation in any case or by number; No17 and Ori name
    // the same one.
    EXPECT_EQ(engine.Doit("? Constellation.Ori.Name;? Constellation.No17.Abbreviation;? constellation.lyr.EnglishName"),
              "オリオン;Ori;Lyra");
    EXPECT_EQ(engine.Doit("? Solar.Planet.Mars.Name;? Solar.Planet.Jupiter.Satellite.Io.Number"), "火星;I");
    EXPECT_EQ(engine.Doit("? meteor.swarm.Perseids.radiant.Name"), "ペルセウス座γ");
    engine.Doit("meteor.swarm.Perseids.radiant.visible = TRUE; Solar.Planet.Mars.Visible = FALSE");
    EXPECT_EQ(engine.Doit("? Meteor.Swarm.Perseids.Radiant.Visible;? solar.planet.mars.visible"), "TRUE;FALSE");
    EXPECT_EQ(engine.Doit("? FieldOfView.Angle;? AngleOfField.FocalLength;? AngleOfField.Camera"), "1;1000;None");
    // The comet list starts with the default element file, nothing shown.
    const std::string comets = engine.Doit("? Solar.COMET.count");
    EXPECT_GT(std::stoi(comets), 0);
    EXPECT_EQ(engine.Doit("? solar.comet.countOfVisible;? Star.NameTblPtr"), "0;0x1");
    const std::string table = engine.Doit("? Solar.COMET.DataPtr");
    // The text before the first comma is left out of the comparison. The comet count is the third
    // field and must agree with the count property. Without a comma, substr would throw and fail
    // the test.
    EXPECT_EQ(table.substr(table.find(',')), ",0x1," + comets + ",0x1");
    EXPECT_EQ(engine.Doit("? Solar.Planet.Earth.Position.Altitude;? Solar.Planet.Earth.Magnitude"), ";");
    EXPECT_EQ(engine.Doit("? Solar.Planet.Mars.Color"), "");  // not a property: "" and a diagnostic
}

TEST(ChartEngine, AnimationAndAutoDraw)
{
    ChartEngine engine;
    engine.Doit("Time.JD = 2451545");
    EXPECT_EQ(engine.Doit("? Animation.Stop"), "TRUE");
    // A tick while the animation is stopped must leave the time alone.
    engine.AnimationTick();
    EXPECT_EQ(engine.Doit("? Time.JD"), "2451545");
    // The step is in seconds, so 86400 moves the Julian date by exactly one per tick: 2451545
    // becomes 2451546.
    engine.Doit("Play Velar; Animation.Step = 86400");
    engine.AnimationTick();
    EXPECT_EQ(engine.Doit("? Animation.Stop;? Time.JD"), "FALSE;2451546");
    engine.Doit("Stop Velar");
    EXPECT_EQ(engine.Doit("? Animation.Stop"), "TRUE");
    EXPECT_FALSE(engine.GetAutoDraw());
    engine.SetAutoDraw(true);
    EXPECT_TRUE(engine.GetAutoDraw());
}

TEST(ChartEngine, ShowVelarRaisesOneDrawingAndReDrawAfterDoitReturns)
{
    ChartEngine engine;
    RecordingSink sink;
    sink.engine = &engine;
    engine.AddEventSink(&sink);
    engine.Doit("View.Angle = 50; Show Velar");
    // A second request before the event loop runs joins the first one, so two calls give one
    // Drawing and ReDraw pair.
    engine.Doit("show velar");
    EXPECT_TRUE(sink.events.empty());  // never inside Doit
    Pump();
    EXPECT_EQ(sink.events, (std::vector<std::string>{"Drawing", "ReDraw"}));
    EXPECT_EQ(sink.replyInHandler, "50");
    sink.events.clear();
    engine.Doit("View.Angle = 40");  // no redraw without Show Velar while AutoDraw is off
    Pump();
    EXPECT_TRUE(sink.events.empty());
    engine.SetAutoDraw(true);
    engine.Doit("View.Angle = 30");
    Pump();
    EXPECT_EQ(sink.events, (std::vector<std::string>{"Drawing", "ReDraw"}));
    sink.events.clear();
    // Clicks are queued like redraws. AutoDraw is still on here, yet a click alone raises no
    // redraw.
    engine.NotifyClick("Solar.Sun");
    Pump();
    EXPECT_EQ(sink.events, (std::vector<std::string>{"ClickData Solar.Sun"}));
    // The sink is declared after the engine and so is destroyed first; it is taken out while its
    // pointer is still valid.
    engine.RemoveEventSink(&sink);
}

TEST(ChartEngine, WorkerQueriesWhileTheUiThreadAssigns)
{
    ChartEngine engine;
    // Both values must be equal before the worker starts, because the defaults differ and an early
    // query would count as torn.
    engine.Doit("View.Angle = 1; FieldOfView.Angle = 1");
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread worker([&] {
        while (!stop) {
            // One text is atomic: both values always come from the same assignment.
            const std::string r = engine.Doit("? View.Angle;? FieldOfView.Angle");
            const auto semi = r.find(';');
            if (semi == std::string::npos || r.substr(0, semi) != r.substr(semi + 1)) ++torn;
        }
    });
    for (int i = 1; i <= 2000; ++i) {
        // The values run from 1 to 19 and differ between neighbouring rounds, so a reply that
        // mixes two assignments cannot look equal.
        const std::string v = std::to_string(1 + i % 19);
        engine.Doit("View.Angle = " + v + "; FieldOfView.Angle = " + v);
    }
    stop = true;
    // The worker uses the engine and both flags by reference, so it must end before they go out of
    // scope and before the final count is read.
    worker.join();
    EXPECT_EQ(torn.load(), 0);
}

// Centring through the real engine: what reaches the chart, in which order, and what is refused.
#include <gtest/gtest.h>

#include "RecordingChart.h"
#include "FindObject.h"
#include "MsgBox.h"

namespace {

// Runs CFindObject directly on the engine, without the search dialog, with a fixed place and time
// and with message boxes collected in boxes.
struct FindObjectTest : ::testing::Test {
    void SetUp() override
    {
        // 12h UT is 21:00 in Tokyo, when the Moon is up and the Sun down; the last test depends on
        // this.
        chart.Doit("Location = location(139.69, 35.69, 40); Time.Timezone = 9; Time = UT(2024,8,15,12,0,0)");
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back((const char*)call.text);
            return IDOK;
        });
        // Several tests compare the texts sent from the first one on, so the setup must not be
        // among them.
        chart.Clear();
    }
    // The responder refers to this fixture and must not outlive it.
    void TearDown() override { AfxSetMessageBoxResponder({}); }
    RecordingChart chart;
    std::vector<std::string> boxes;
};

}  // namespace

TEST_F(FindObjectTest, IoShowsItsPlanetThenItselfThenCentresTracksAndBlinks)
{
    // A scripted altitude above 0 makes the result independent of where Jupiter really stands.
    chart.Script("? solar.planet.jupiter.satellite.io.Position.Altitude", "12.5");
    tagFINDOBJECT request{"solar.planet.jupiter.satellite.io", "solar.planet.jupiter.satellite.io.visible", 1, "ｲｵ"};
    CFindObject find(nullptr, &chart);
    ASSERT_EQ(find.DoFind(&request, 1), 1);
    // The planet's path is the part before ".satellite.". Both flags are 1 here, so tracking and
    // blinking follow; the Saturn test has both at 0 and gets neither statement.
    EXPECT_EQ(chart.Statements(),
              (std::vector<std::string>{
                  "solar.planet.jupiter.Visible = TRUE", "solar.planet.jupiter.satellite.io.visible = TRUE",
                  "View.StraightTheHorizon = FALSE;View.Center.Track = FALSE;View.Center = "
                  "solar.planet.jupiter.satellite.io",
                  "view.center.track = TRUE", "Show Velar", "Play Blink(solar.planet.jupiter.satellite.io)"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FindObjectTest, AtOrBelowTheHorizonIsRefusedWithNothingSent)
{
    // 0 counts as below the horizon, so an object must be strictly above it to be centred.
    for (const char* altitude : {"0", "-10.5", "0.0"}) {
        chart.Clear();
        boxes.clear();
        chart.Script("? Solar.Sun.Position.Altitude", altitude);
        tagFINDOBJECT request{"Solar.Sun", "Solar.Sun.visible", 0, nullptr};
        EXPECT_EQ(CFindObject(nullptr, &chart).DoFind(&request, 1), 0);
        EXPECT_TRUE(chart.Statements().empty());
        ASSERT_EQ(boxes.size(), 1u);
        // A null name is replaced by the general word 天体 in the message.
        EXPECT_EQ(boxes[0], "天体 は、地平線下で見えません。");
    }
}

TEST_F(FindObjectTest, SatelliteSuffixIsCentredOnTheObjectBeforeIt)
{
    chart.Script("? Solar.Planet.Saturn.Position.Altitude", "30");
    // The null second member means that no visibility statement is sent.
    tagFINDOBJECT request{"Solar.Planet.Saturn.SATELLITE", nullptr, 0, "土星"};
    ASSERT_EQ(CFindObject(nullptr, &chart).DoFind(&request, 0), 1);
    // The suffix is cut before the altitude is asked, so both the query and the centring use the
    // planet's own path.
    EXPECT_EQ(chart.sent.front(), "? Solar.Planet.Saturn.Position.Altitude");
    EXPECT_EQ(chart.Statements(),
              (std::vector<std::string>{
                  "View.StraightTheHorizon = FALSE;View.Center.Track = FALSE;View.Center = Solar.Planet.Saturn",
                  "Show Velar"}));
}

TEST_F(FindObjectTest, PathThatCouldCarryAStatementIsRefused)
{
    // The path is copied into statement text, where a semicolon starts another statement. It is
    // refused before even the altitude query, so sent stays empty.
    tagFINDOBJECT request{"Solar.Sun;Time = UT(2000,1,1,0,0,0)", nullptr, 0, "x"};
    EXPECT_EQ(CFindObject(nullptr, &chart).DoFind(&request, 1), 0);
    EXPECT_TRUE(chart.sent.empty());
    ASSERT_EQ(boxes.size(), 1u);
    // The visibility path becomes statement text too, so it is checked as well, even when the
    // object's own path is fine.
    tagFINDOBJECT hidden{"Solar.Sun", "Solar.Sun.visible = FALSE;x", 0, "x"};
    EXPECT_EQ(CFindObject(nullptr, &chart).DoFind(&hidden, 1), 0);
    EXPECT_TRUE(chart.sent.empty());
}

TEST_F(FindObjectTest, RealEngineCentresOnTheMoonWhenItIsUp)
{
    // Evening of 2024-08-15 in Tokyo: the waxing Moon is up, the Sun is down.
    tagFINDOBJECT moon{"Solar.Planet.Earth.Satellite.Moon", "Solar.Planet.Earth.Satellite.Moon.visible", 0, "月"};
    tagFINDOBJECT sun{"Solar.Sun", "Solar.Sun.visible", 0, "太陽"};
    // No altitude is scripted in this test: the engine computes both, and the single message must
    // name the Sun.
    EXPECT_EQ(CFindObject(nullptr, &chart).DoFind(&moon, 1), 1);
    EXPECT_EQ(CFindObject(nullptr, &chart).DoFind(&sun, 1), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "太陽 は、地平線下で見えません。");
}

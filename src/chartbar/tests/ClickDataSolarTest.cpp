/*
 * Checks the information text and the short form that CVelClickData makes for chart objects,
 * chiefly those of the solar system. An object's reference goes in, its values are queried from
 * the chart, and the options decide which lines appear. Most values come from the real engine at
 * the fixture's fixed time, and scripted replies supply the cases it does not offer then.
 * CVelClickData reads the options through the pointer given to SetStatus, so a test can change
 * them between calls, and they must stay alive as long as the object is used.
 */
#include <gtest/gtest.h>

#include <string>

#include "ChartFixture.h"
#include "VelClickData.h"

namespace {

// The using declaration makes GetPeriodString callable from the tests, which call it without an
// object.
class PeriodText : public CVelClickData {
public:
    using CVelClickData::GetPeriodString;
};

// The lines that begin with one of the given words, in the order they appear.
std::string Order(const CString& text, std::initializer_list<const char*> words)
{
    std::string order;
    // Lines that match none of the words do not end a run. Lines starting 月齢, 赤経, 赤経, 測心距離 give
    // "月齢 赤経 測心距離", and a kind that comes back after another listed one is written again.
    std::string last;  // a run of lines of one kind counts once
    size_t start = 0;
    const std::string& s = text.str();
    while (start < s.size()) {
        size_t end = s.find("\r\n", start);
        if (end == std::string::npos) end = s.size();
        const std::string line = s.substr(start, end - start);
        for (const char* w : words)
            if (line.rfind(w, 0) == 0 && w != last) order += std::string(order.empty() ? "" : " ") + (last = w);
        // After a last line without a line end this passes the size, which ends the loop.
        start = end + 2;
    }
    return order;
}

}  // namespace

TEST(ClickDataSolar, PeriodTexts)
{
    // Three significant digits are kept, and the number of decimals follows the rounded value:
    // 9.996 becomes "10.0" and not "10.00", and 0.9996 becomes "1.00". From 999.5 the result would
    // round to 1000, a fourth digit, and the text is empty.
    const struct {
        double years;
        const char* text;
    } cases[] = {{3.3, "3.30"}, {75.3, "75.3"}, {0.24, "0.240"}, {130.2, "130"}, {999.4, "999"},
                 {999.5, ""},   {9.996, "10.0"}, {0.9996, "1.00"}};
    for (const auto& c : cases) EXPECT_EQ(PeriodText::GetPeriodString(c.years), c.text) << c.years;
}

// How a comet's designation and name go together in plain records: the forms of the designation the
// element files carry (numbered periodic, fragments, interstellar, provisional of every kind) with and without
// a name, the designation kept first so that a cut to a card's 30 characters keeps it.
TEST(ClickDataSolar, CometsAreNamedByDesignationFirst)
{
    // A designation that starts with a number takes a slash before the name, fragments such as
    // "73P-B" included. One that starts with a letter takes brackets, even a bare "P". If either
    // part is empty the other stands alone, and a name equal to the designation is not repeated.
    const struct {
        const char* id;
        const char* name;
        const char* plain;
    } cases[] = {
        {"1P", "Halley", "1P/Halley"},
        {"29P", "Schwassmann-Wachmann 1", "29P/Schwassmann-Wachmann 1"},
        {"73P-B", "Schwassmann-Wachmann 3-B", "73P-B/Schwassmann-Wachmann 3-B"},
        {"2I", "Borisov", "2I/Borisov"},
        {"3D", "Biela", "3D/Biela"},
        {"C/2023 A3", "Tsuchinshan-ATLAS", "C/2023 A3 (Tsuchinshan-ATLAS)"},
        {"P/2019 LD2", "ATLAS", "P/2019 LD2 (ATLAS)"},
        {"C/2020 F3", "NEOWISE", "C/2020 F3 (NEOWISE)"},
        {"C/2014 UN271", "Bernardinelli-Bernstein", "C/2014 UN271 (Bernardinelli-Bernstein)"},
        {"C/2019 Y4-B", "ATLAS", "C/2019 Y4-B (ATLAS)"},
        {"C/2017 K2", "", "C/2017 K2"},
        {"C/2017 K2", "C/2017 K2", "C/2017 K2"},
        {"12P", "", "12P"},
        {"", "Halley", "Halley"},
        {"P", "Halley", "P (Halley)"},
    };
    for (const auto& c : cases) EXPECT_EQ(CVelClickData::CometDesignatedName(c.id, c.name), c.plain) << c.id;
}

TEST(ClickDataSolar, BodiesOnTheEngine)
{
    ScriptedChart chart;
    CCdStatus options;
    CVelClickData data;
    data.SetStatus(&options);

    const char* const moon = "Solar.Planet.Earth.Satellite.Moon";
    // The age of 5.1 days belongs to the fixture's time and changes with it. The names are read
    // from the engine, so only their order and the line end are fixed here.
    const CString moonText = data.GetText(&chart, moon);
    const CString moonName = chart.Doit("? Solar.Planet.Earth.Satellite.Moon.JapaneseName") + " " +
                             chart.Doit("? Solar.Planet.Earth.Satellite.Moon.EnglishName") + "\r\n";
    EXPECT_EQ(moonText.Find(moonName + "月齢： 5.1  視直径："), 0) << moonText.GetString();
    // The Moon's distance is labelled as measured from the observer (測心), the planets' from the
    // Earth's centre (地心).
    EXPECT_EQ(Order(moonText, {"月齢", "赤経", "測心距離", "中央経度"}), "月齢 赤経 測心距離 中央経度");

    const CString jupiter = data.GetText(&chart, "Solar.Planet.Jupiter");
    EXPECT_EQ(Order(jupiter, {"光度", "赤経", "地心距離", "中央経度"}), "光度 赤経 地心距離 中央経度");
    // Some lines belong to single planets: Jupiter's central longitude is marked (II), and Mars
    // alone is checked for 惑心太陽黄経.
    EXPECT_NE(jupiter.Find("ﾟ(II) 中央緯度："), -1);
    EXPECT_NE(data.GetText(&chart, "Solar.Planet.Mars").Find("惑心太陽黄経："), -1);

    const CString io = data.GetText(&chart, "Solar.Planet.Jupiter.Satellite.Io");
    EXPECT_NE(io.Find(" (I)\r\n光度："), -1) << io.GetString();
    EXPECT_NE(io.Find("惑心距離："), -1);

    // The element files number their bodies as they list them.
    const std::string halleyRef = chart.Find("1P");
    ASSERT_EQ(halleyRef.rfind("Solar.Comet.", 0), 0u) << halleyRef;
    const CString halley = data.GetText(&chart, halleyRef.c_str());
    EXPECT_EQ(halley.Find(chart.Doit(("? " + halleyRef + ".JapaneseName").c_str())), 0);
    EXPECT_NE(halley.Find(" (1P)\r\n"), -1);
    EXPECT_EQ(Order(halley, {"公転周期", "近日点通過時刻", "離心率", "近日点距離"}),
              "公転周期 近日点通過時刻 離心率 近日点距離");
    EXPECT_NE(halley.Find("公転周期：75.3年\r\n"), -1) << halley.GetString();
    const std::string ceresRef = chart.Find("Ceres");
    ASSERT_EQ(ceresRef.rfind("Solar.MinorPlanet.", 0), 0u) << ceresRef;
    const CString ceres = data.GetText(&chart, ceresRef.c_str());
    // "近日点" is listed but missing from the expected order: this proves that a minor planet has no
    // perihelion line, while the comet above has two.
    EXPECT_EQ(Order(ceres, {"公転周期", "軌道長半径", "離心率", "近日点"}), "公転周期 軌道長半径 離心率");

    // The Earth has a text in the solar-system views only, with its distance from the Sun (0.99 AU in March).
    EXPECT_EQ(data.GetText(&chart, "Solar.Planet.Earth"), "");
    // This statement goes to the real engine, so the same reference that gave an empty text just
    // before now gives one.
    chart.Doit("View.Projection = SolarSystem");
    const CString earth = data.GetText(&chart, "Solar.Planet.Earth");
    EXPECT_NE(earth.Find("日心距離： 0.99"), -1) << earth.GetString();
    // Its name and that distance only: no position block (right ascension, altitude, rise and set).
    const CString earthName = chart.Doit("? Solar.Planet.Earth.JapaneseName") + " " +
                              chart.Doit("? Solar.Planet.Earth.EnglishName") + "\r\n";
    EXPECT_EQ(earth.Find(earthName + "日心距離："), 0) << earth.GetString();
    // Replace changes the string it works on, hence the copy. Its count of 2 means two lines: the
    // name and the distance.
    CString lines = earth;
    EXPECT_EQ(lines.Replace("\r\n", "\n"), 2) << earth.GetString();
}

TEST(ClickDataSolar, OptionsAndSpecialReplies)
{
    ScriptedChart chart;
    CCdStatus options;
    // With the position and rise lines off, the searches below can only hit the lines under test.
    options.m_bDispEqt2000 = options.m_bDispEqt1950 = options.m_bDispEqtDate = options.m_bDispEcl = 0;
    options.m_bDispGal = options.m_bDispHrz = options.m_bDispRiseSet = 0;
    CVelClickData data;
    data.SetStatus(&options);

    // Distances: the Sun's at any non-zero setting, the planets' at exactly 1.
    options.m_bDispDistR = 2;
    // An eclipse magnitude below zero gives no line, and 0.5 is written with two decimals. The
    // scripted key must match the query letter for letter, case included, or the engine answers
    // instead.
    chart.Reply("Solar.Sun", ".EclipsMagnitude", "-0.3");
    const CString sun = data.GetText(&chart, "Solar.Sun");
    EXPECT_NE(sun.Find("地心距離："), -1);
    EXPECT_EQ(sun.Find("食分"), -1);
    EXPECT_EQ(data.GetText(&chart, "Solar.Planet.Mars").Find("距離"), -1);
    chart.Reply("Solar.Sun", ".EclipsMagnitude", "0.5");
    EXPECT_NE(data.GetText(&chart, "Solar.Sun").Find("食分：0.50\r\n"), -1);

    options.m_bDispDistR = 0;
    options.m_bDispMag = 0;
    // An eccentricity of exactly 1 reads "1.0", while 0.9999999 keeps its seven decimals, so a
    // nearly parabolic orbit is not shown as a parabola. The reply "*" stands for no value and
    // drops the period line.
    chart.Reply("Solar.Comet.no1", ".Eccentricity", "1");
    chart.Reply("Solar.Comet.no1", ".RevolutionPeriod", "*");
    const CString parabolic = data.GetText(&chart, "Solar.Comet.no1");
    EXPECT_NE(parabolic.Find("\r\n離心率：1.0\r\n"), -1) << parabolic.GetString();
    EXPECT_EQ(parabolic.Find("公転周期"), -1);
    chart.Reply("Solar.Comet.no1", ".Eccentricity", "0.9999999");
    EXPECT_NE(data.GetText(&chart, "Solar.Comet.no1").Find("離心率：0.9999999\r\n"), -1);
    options.m_bSmallBodyDetails = 0;
    EXPECT_EQ(data.GetText(&chart, "Solar.Comet.no1").Find("離心率"), -1);
    EXPECT_EQ(data.GetText(&chart, "Solar.Pluto"), "");
}

TEST(ClickDataShortForm, Classes)
{
    ScriptedChart chart;
    CCdStatus options;
    CVelClickData data;
    data.SetStatus(&options);
    // Star.No8 has an empty Bayer letter, so the short form falls back to its Flamsteed number,
    // 61Cyg. The engine fills in whatever is not scripted here, such as the letter of
    // Star.NoH91262.
    chart.Reply("Star.No7", ".BayerLetter", "a");
    chart.Reply("Star.No7", ".Constellation.Abbreviation", "Cyg");
    chart.Reply("Star.No8", ".BayerLetter", "");
    chart.Reply("Star.No8", ".FlamsteedNumber", "61");
    chart.Reply("Star.No8", ".Constellation.Abbreviation", "Cyg");
    chart.Reply("DeepSky.No1", ".CatalogNumber", "deepskyobject.NGC7000");
    chart.Reply("DeepSky.No2", ".CatalogNumber", "deepskyobject.IC434");
    chart.Reply("DeepSky.No3", ".CatalogNumber", "deepskyobject.Sh2-155");
    chart.Reply("Adf.#1.No2", ".Name", "Target");
    chart.Reply("ArtificialSatellite.No1", ".Number", "25544");
    chart.Reply("Solar.Comet.no1", ".ID", "1P");
    chart.Reply("Solar.MinorPlanet.no1", ".ID", "1");

    // NGC and IC numbers shorten to N and I, and other catalogues such as Sh2 give nothing. A
    // point of the sky is named by the constellation it lies in. An empty form means that the
    // object has no short form.
    const struct {
        const char* object;
        const char* form;
    } cases[] = {
        {"Star.NoH91262", "STAR αLyr"},
        {"Star.No7", "STAR aCyg"},
        {"Star.No8", "STAR 61Cyg"},
        {"Star.xno12", ""},
        {"DeepSky.No1", "NEBULA N7000"},
        {"DeepSky.No2", "NEBULA I434"},
        {"DeepSky.M31", "NEBULA M31"},
        {"DeepSky.No3", ""},
        {"MagellanicCloud.Small", "SMC"},
        {"magellaniccloud.large", "LMC"},
        {"MagellanicCloud.Large.Core", ""},
        {"Solar.Planet.Earth.Satellite.Moon", "MOON"},
        {"Solar.Planet.Earth", "MOON"},
        {"Solar.Planet.Jupiter.Satellite.Io", "IO"},
        {"Solar.Planet.Mars", "MARS"},
        {"Solar.Sun", "SUN"},
        {"Solar.Comet.no1", "COMET 1P"},
        {"Solar.MinorPlanet.no1", "MINORPLANET 1"},
        {"Solar.Pluto", ""},
        {"meteor.swarm.Perseids.radiant", "METEOR ペルセウスγ"},
        {"Equatorial(5.5,-5.25)", "CONS Ori"},
        {"Constellation.Lyr", "CONS Lyr"},
        {"ArtificialSatellite.No1", "ASAT 25544"},
        {"Adf.#1.No2", "AD \"Target\""},
        {"AngleOfField", "\"FIELD PHOTO\""},
        {"FieldOfView", "\"FIELD VIEW\""},
        {"Planet.Mars", ""},
        {"Nebula.No1", ""},
    };
    // This text is made before the loop so that a call which overwrote the stored text would show
    // up afterwards.
    const CString text = data.GetText(&chart, "Constellation.Lyr");
    for (const auto& c : cases) EXPECT_EQ(data.StkToCdf(&chart, c.object), c.form) << c.object;
    EXPECT_EQ(data.GetLastText(), text);  // the short form leaves the information text alone

    // Without the constellation option a point of the sky has no short form either.
    options.m_bCnsInfo = 0;
    EXPECT_EQ(data.StkToCdf(&chart, "Equatorial(5.5,-5.25)"), "");
}

TEST(ClickDataShortForm, CommentsGoWithAllButCatalogueStars)
{
    CVelClickData data;
    // The reference alone decides, as the null chart shows. Numbered stars are refused whatever
    // their case, but Star.SN3 is a star that does take a comment.
    const struct {
        const char* object;
        BOOL enabled;
    } cases[] = {{"Star.NoH91262", FALSE}, {"Star.Xno1", FALSE}, {"star.no3", FALSE},
                 {"Star.SN3", TRUE},       {"DeepSky.M31", TRUE}, {"Solar.Sun", TRUE}};
    for (const auto& c : cases) EXPECT_EQ(data.IsCommentEnable(nullptr, c.object), c.enabled) << c.object;
}

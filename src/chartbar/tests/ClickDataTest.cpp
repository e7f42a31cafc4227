/*
 * Checks the information text of CVelClickData line by line for stars, deep-sky objects, sky
 * points, frames, meteor showers and satellites, and for the measuring block. Most tests start
 * with the options off and turn on the few they need, so that a whole text can be compared.
 * Scripted replies give exact input for rounding and layout, and the engine supplies the rest. The
 * last test makes sure that a refused reference leads to no statement at all.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "ChartFixture.h"
#include "EphCalc.h"
#include "PathFmt.h"
#include "VelClickData.h"

namespace {

// Empty lines are kept as entries, so an index in the result is the line's place in the text.
std::vector<std::string> Lines(const CString& text)
{
    std::vector<std::string> lines;
    const std::string& s = text.str();
    size_t start = 0;
    for (size_t end; (end = s.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(s.substr(start, end - start));
    if (start < s.size()) lines.push_back(s.substr(start));  // a last line without its line end
    return lines;
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start)
{
    for (const std::string& l : lines)
        if (l.rfind(start, 0) == 0) return true;
    return false;
}

// Gives a test settings to start from in which it turns on only the lines it wants to see.
CCdStatus AllOff()
{
    CCdStatus o;
    int* fields = &o.m_nAltSpan;
    for (int i = 0; i < 22; ++i) fields[i] = 0;
    return o;
}

// The Julian date of a local time at zone +9 on the fixture's day.
std::string JdAt(int hour, int minute, double second)
{
    tagADATE d{2024, 3, 15, hour, minute, second, 9.0};
    CString s;
    // Eight decimals of a day are less than a thousandth of a second, so the text cannot shift a
    // time across the half minute that the rounding tests rely on.
    s.Format("%.8f", GetJd(&d));
    return s.str();
}

const char* const kVega = "Star.NoH91262";

}  // namespace

TEST(ClickData, CatalogueStarOnTheEngine)
{
    ScriptedChart chart;
    CCdStatus options;
    CVelClickData data;
    data.SetStatus(&options);
    // GetText without a reference takes the object from ClickData.Object, so it has to be set
    // first.
    chart.Doit(("ClickData.Object = " + std::string(kVega)).c_str());
    const CString text = data.GetText(&chart);
    EXPECT_EQ(data.GetLastText(), text);
    const auto lines = Lines(text);
    // Stops the test before the lines are read by index.
    ASSERT_GE(lines.size(), 12u) << text.GetString();
    EXPECT_EQ(lines[0], "α Lyr(こと) ベガ Vega");
    EXPECT_EQ(lines[1], "HIP91262");
    // The blank and the minus sign are both optional because Vega's magnitude is close to zero and
    // may print with either sign.
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("光度： ?-?[0-9]\\.[0-9]{2}等")));
    EXPECT_TRUE(lines[3].rfind("赤経：18h36m", 0) == 0 && lines[3].find(" (J2000)") != std::string::npos);
    EXPECT_TRUE(HasLineStarting(lines, "黄経："));
    EXPECT_TRUE(HasLineStarting(lines, "銀経："));
    EXPECT_TRUE(HasLineStarting(lines, "方位："));
    // The pattern below wants digits in all three times. If the engine had no rise time the line
    // would show dashes, so that is ruled out first.
    const std::string rise = chart.Doit("? Star.NoH91262.Jd.Rise").str();
    ASSERT_FALSE(rise.empty());
    bool riseLine = false;
    for (const std::string& l : lines)
        riseLine |= std::regex_match(l, std::regex("出[0-9]{2}:[0-9]{2} 南中[0-9]{2}:[0-9]{2} 没[0-9]{2}:[0-9]{2}"));
    EXPECT_TRUE(riseLine) << text.GetString();
    EXPECT_TRUE(HasLineStarting(lines, "固有運動量μαcosδ="));
    EXPECT_TRUE(HasLineStarting(lines, "ｽﾍﾟｸﾄﾙ型："));
    // The catalogue numbers come last: HD, then the SAO and HR numbers where the star data carries them (the
    // converted data's extra tables do, the built-in minimum does not).
    const auto hd = std::find(lines.begin(), lines.end(), "HD番号：HD172167");
    ASSERT_NE(hd, lines.end()) << text.GetString();
    // An empty rest passes, as does either number alone. Any other line after the HD number fails.
    for (auto it = hd + 1; it != lines.end(); ++it)
        EXPECT_TRUE(it->rfind("SAO番号：", 0) == 0 || it->rfind("HR番号：", 0) == 0) << *it;

    // With every option off: the name and the HIP line only.
    CCdStatus off = AllOff();
    data.SetStatus(&off);
    EXPECT_EQ(data.GetText(&chart, kVega), "α Lyr(こと) ベガ Vega\r\nHIP91262\r\n");
    EXPECT_EQ(data.GetText(&chart, "Constellation.Lyr"), "こと Lyr\r\n");
}

TEST(ClickData, StarWithoutDesignationAndTimeRounding)
{
    ScriptedChart chart;
    CCdStatus options = AllOff();
    options.m_bDispRiseSet = 1;
    CVelClickData data;
    data.SetStatus(&options);
    // An empty Bayer letter makes the first line fall back to "恒星" with the constellation. The
    // times round to the nearest minute: 12:59:40 carries into the hour and reads 13:00, 12:59:20
    // stays 12:59, and the reply "*" becomes dashes.
    chart.Reply(kVega, ".BayerLetter", "");
    chart.Reply(kVega, ".Jd.Rise", "*");
    chart.Reply(kVega, ".Jd.Transit", JdAt(12, 59, 40));
    chart.Reply(kVega, ".Jd.Set", JdAt(12, 59, 20));
    EXPECT_EQ(data.GetText(&chart, kVega), "恒星 (Lyr)\r\nHIP91262\r\n出--:-- 南中13:00 没12:59\r\n");

    // A time that rounds up to midnight reads 00:00, not 24:00.
    chart.Reply(kVega, ".Jd.Set", JdAt(23, 59, 45));
    EXPECT_NE(data.GetText(&chart, kVega).Find("没00:00"), -1);
}

TEST(ClickData, PositionLinesFollowTheOptions)
{
    ScriptedChart chart;
    CCdStatus options = AllOff();
    options.m_bDispHrz = 1;
    CVelClickData data;
    data.SetStatus(&options);
    // The scripted azimuth of 10 is printed as 10 + 180 = 190 by default, and unchanged once the
    // option for a southern origin is set.
    chart.Reply(kVega, ".position.Azimuth", "10");
    chart.Reply(kVega, ".position.Altitude", "45.5");
    EXPECT_NE(data.GetText(&chart, kVega).Find("方位：190.000ﾟ      高度： 45.500ﾟ\r\n"), -1);
    options.m_bDispHrzOrgSouth = 1;
    options.m_nPrecision = 1;
    EXPECT_NE(data.GetText(&chart, kVega).Find("方位： 10.0ﾟ    高度： 45.5ﾟ\r\n"), -1);

    // B1950 of a star: the alignment blanks go with normal precision only.
    options = AllOff();
    options.m_bDispEqt1950 = 1;
    chart.Reply(kVega, ".position.EquatorialB1950.RA", "18.6");
    chart.Reply(kVega, ".position.EquatorialB1950.DEC", "38.7");
    const CString normal = data.GetText(&chart, kVega);
    // The expected text uses the program's own formatting functions, so this fixes the values,
    // labels and blanks, not the digits.
    EXPECT_NE(normal.Find("赤経：" + CoordFormatRA(18.6, 2) + "   赤緯：" + CoordFormatLatitude(38.7, 2) + "   (B1950)"),
              -1)
        << normal.GetString();
    options.m_nPrecision = 1;
    const CString precise = data.GetText(&chart, kVega);
    EXPECT_NE(precise.Find("赤経：" + CoordFormatRA(18.6, 3) + "  赤緯：" + CoordFormatLatitude(38.7, 3) + " (B1950)"),
              -1)
        << precise.GetString();
}

TEST(ClickData, MeasuringBlock)
{
    ScriptedChart chart;
    CCdStatus options = AllOff();
    CVelClickData data;
    data.SetStatus(&options);
    // These queries name no clicked object, so they are entered whole and not through Reply.
    chart.replies["? Measure.Visible"] = "TRUE";
    chart.replies["? Measure.Connecting"] = "FALSE";
    chart.replies["? Measure.Origin.position.RA"] = "2";
    chart.replies["? Measure.Origin.position.DEC"] = "10";
    chart.replies["? Measure.End.position.RA"] = "1.5";
    chart.replies["? Measure.End.position.DEC"] = "12";
    EXPECT_EQ(data.GetText(&chart, "Planet.Saturn"), "");  // not connected: nothing

    // The lower-case "true" is accepted as well as "TRUE". Differences are end less origin: 1.5h -
    // 2h gives -0.5h and 12 - 10 gives +2, with the sign written ahead of the formatted amount.
    chart.replies["? Measure.Connecting"] = "true";
    const CString expectedLine = "赤経差：-" + CoordFormatRA(0.5, 2) + "  赤緯差：+" + CoordFormatLongitude(2, 2) + "\r\n";
    // A class without text of its own and a point of the sky without "CnsInfo" give the block alone.
    EXPECT_EQ(data.GetText(&chart, "Planet.Mars"), expectedLine);
    EXPECT_EQ(data.GetText(&chart, "Equatorial(5.5,-5.25)"), expectedLine);
    // The angle option adds position angle and separation after the same first line. The block
    // then ends without a line end, unlike the plain one.
    options.m_bDispAzmth = 1;
    const CString withAngle = data.GetText(&chart, "Planet.Mars");
    EXPECT_EQ(withAngle.Find(expectedLine), 0);
    EXPECT_NE(withAngle.Find("位置角："), -1);
    EXPECT_NE(withAngle.Find("    角距離： "), -1);
    EXPECT_NE(withAngle.Right(2), "\r\n");
}

TEST(ClickData, OtherClassesOnTheEngine)
{
    ScriptedChart chart;
    CCdStatus options = AllOff();
    options.m_bDispMag = 1;
    CVelClickData data;
    data.SetStatus(&options);

    // The size comes from the engine, so this fixes its format and not its value.
    CString size;
    size.Format("視直径：%4.1f'\r\n", std::atof(chart.Doit("? DeepSky.M31.Size")));
    const CString m31 = data.GetText(&chart, "DeepSky.M31");
    EXPECT_EQ(m31.Find("M31 (NGC224) 銀河"), 0) << m31.GetString();
    EXPECT_NE(m31.Find("等 " + size), -1) << m31.GetString();
    // Without a magnitude its part is dropped whole, and the size follows the name's line end
    // directly.
    chart.Reply("DeepSky.M31", ".Magnitude", "*");
    EXPECT_NE(data.GetText(&chart, "DeepSky.M31").Find("\r\n" + size), -1);

    // A point of the sky has a text only through the constellation option, so it is empty until
    // this is set.
    EXPECT_EQ(data.GetText(&chart, "Equatorial(5.5,-5.25)"), "");
    options.m_bCnsInfo = 1;
    EXPECT_EQ(data.GetText(&chart, "Equatorial(5.5,-5.25)"), "オリオン Ori\r\n");
    EXPECT_EQ(data.GetText(&chart, "MagellanicCloud.Large"), "大マゼラン雲\r\n\r\n");
    EXPECT_EQ(data.GetText(&chart, "FieldOfView"), "視野円 (1.00ﾟ)\r\n");
    // Sets the focal length that the frame's text must repeat with one decimal.
    chart.Doit("AngleOfField.FocalLength = 1200");
    const CString frame = data.GetText(&chart, "AngleOfField");
    EXPECT_EQ(frame.Find("写野\r\n焦点距離：1200.0mm 撮像面："), 0) << frame.GetString();
    EXPECT_EQ(frame.Right(5), " mm\r\n");

    const CString shower = data.GetText(&chart, "meteor.swarm.Perseids.radiant");
    EXPECT_EQ(shower.Find("ペルセウス座γ流星群の放射点\r\n"), 0) << shower.GetString();
    // Either of two neighbouring days is accepted as the maximum.
    EXPECT_TRUE(shower.Find("極大日：8月12日頃") != -1 || shower.Find("極大日：8月13日頃") != -1) << shower.GetString();

    chart.Reply("ArtificialSatellite.No1", ".Name", "ISS");
    chart.Reply("ArtificialSatellite.No1", ".Number", "25544");
    EXPECT_EQ(data.GetText(&chart, "ArtificialSatellite.No1"), "ISS 25544\r\n");
    chart.Reply("Adf.#1.No2", ".Name", "Target");
    chart.Reply("Adf.#1.No2", ".Title", "List");
    EXPECT_EQ(data.GetText(&chart, "Adf.#1.No2"), "Target List\r\n");
}

TEST(ClickData, ExtensionStars)
{
    ScriptedChart chart;
    CCdStatus options = AllOff();
    options.m_bStarDetails = 1;
    CVelClickData data;
    data.SetStatus(&options);
    // A magnitude answered by "*" is left out with its label, so VT leaves no gap between BT and
    // B-V.
    chart.Reply("Star.Xno5", ".Id", "TYC 1234-567-1");
    chart.Reply("Star.Xno5", ".Magnitude.BT", "10.5");
    chart.Reply("Star.Xno5", ".Magnitude.VT", "*");
    chart.Reply("Star.Xno5", ".Magnitude.BV", "0.3");
    EXPECT_EQ(data.GetText(&chart, "Star.Xno5"), "TYC 1234-567-1\r\nBT=10.500 B-V=0.300\r\n");
    chart.Reply("Star.xno6", ".Id", "GSC 1234-00567");
    // Type words are translated one by one without regard to case, and an unknown one such as
    // "Foo" is dropped along with its comma.
    chart.Reply("Star.xno6", ".Type", "Star,Foo,galaxy");
    EXPECT_EQ(data.GetText(&chart, "Star.xno6"), "GSC 1234-00567\r\n天体種別：恒星,銀河\r\n");
    chart.Reply("Star.SN3", ".JapaneseName", "名");
    chart.Reply("Star.SN3", ".EnglishName", "Name");
    EXPECT_EQ(data.GetText(&chart, "Star.SN3"), "名 Name\r\n");
}

TEST(ClickData, RefusedAndUnknownReferencesSendNothing)
{
    ScriptedChart chart;
    CCdStatus options;
    CVelClickData data;
    data.SetStatus(&options);
    // The reference becomes part of a query, where a semicolon would begin another statement, so
    // it is checked before anything is sent. The third entry starts with a star that exists, so it
    // is refused for what follows. An empty reference passed in is not replaced by the clicked
    // object.
    for (const char* reply : {"", "Nebula.No1", "Star.NoH91262; Save Velar,\"x.crs\"", "Star.No 1", "Star.\"x\""}) {
        chart.sent.clear();
        EXPECT_EQ(data.GetText(&chart, reply), "") << reply;
        EXPECT_TRUE(chart.sent.empty()) << reply;
    }
    // An engine with no clicked object gives an empty text as well.
    chart.Doit("ClickData.Object = \"\"");
    EXPECT_EQ(data.GetText(&chart), "");
}
